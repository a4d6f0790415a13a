#include "splitter/ui/Settings.h"

#include <windows.h>

#include <vector>

#include "splitter/forms/Errors.h"
#include "splitter/ui/NumberFormat.h"

namespace {

// Given as the default to the profile function, so that a missing key can be told from a
// present but empty one. Control characters cannot be read back from an INI line.
const char kMissing[] = "\x01\x02missing\x02\x01";

// The text up to and including the last "\" or ":".
std::string FolderOf(const std::string& path) {
  size_t at = path.find_last_of("\\:");
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

}  // namespace

TIniFile::TIniFile(const std::string& fileName) : fileName_(fileName) {}

TIniFile::~TIniFile() { UpdateFile(); }

void TIniFile::UpdateFile() {
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, fileName_.c_str());
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
  char buffer[2048];
  DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), kMissing, buffer,
                                     sizeof buffer, fileName_.c_str());
  std::string value(buffer, n);
  return value == kMissing ? def : value;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
  int32_t value = 0;
  return TryStrToInt(ReadString(section, key, ""), &value) ? value : def;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  if (!WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), fileName_.c_str()))
    throw EVelkanError("Unable to write to " + fileName_);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

std::string ProgramFileName() {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::string();
    if (n < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);  // truncated: try a larger buffer
  }
}

std::string SettingsFileName() { return FolderOf(ProgramFileName()) + "Velkan.ini"; }

std::string VersionText(const std::string& programFile) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(programFile.c_str(), &ignored);
  if (size == 0) return std::string();
  std::vector<char> data(size);
  if (!GetFileVersionInfoA(programFile.c_str(), 0, size, data.data())) return std::string();
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&info), &length) || !info ||
      length < sizeof(VS_FIXEDFILEINFO))
    return std::string();
  return VersionTextOf(info->dwFileVersionMS, info->dwFileVersionLS);
}

char UserDecimalSeparator() {
  char buffer[8] = {};
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, sizeof buffer) > 1)
    return buffer[0];
  return '.';
}
