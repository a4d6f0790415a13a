#include "splitter/ui/Settings.h"

#include <windows.h>

#include <vector>

#include "splitter/base/Handles.h"
#include "splitter/base/Text.h"
#include "splitter/forms/Errors.h"
#include "splitter/ui/NumberFormat.h"

namespace {

// Given as the default to the profile function, so that a missing key can be told from a
// present but empty one. Control characters cannot be read back from an INI line.
const wchar_t kMissing[] = L"\x01\x02missing\x02\x01";
// Longest string value read back, in characters.
const DWORD kMaxValueLength = 2047;

const char kUtf16Mark[] = "\xFF\xFE";
const char kUtf8Mark[] = "\xEF\xBB\xBF";

// The text up to and including the last "\" or ":".
std::string FolderOf(const std::string& path) {
  size_t at = path.find_last_of("\\:");
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

bool IsAscii(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The whole file, or false when it cannot be opened or read (a missing file among them).
bool ReadFileBytes(const std::wstring& path, std::string& bytes) {
  FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return false;
  bytes.clear();
  char buffer[16384];
  DWORD got = 0;
  while (ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr)) {
    if (got == 0) return true;
    bytes.append(buffer, got);
  }
  return false;
}

bool WriteFileBytes(HANDLE file, const std::string& bytes) {
  DWORD written = 0;
  return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

// The file's text as UTF-16 LE bytes with their byte-order mark, from a single-byte file in the
// ANSI code page (or UTF-8 with its mark).
std::string AsUtf16File(const std::string& bytes) {
  std::wstring text;
  if (bytes.compare(0, 3, kUtf8Mark) == 0) {
    text = Widen(bytes.substr(3));
  } else if (!bytes.empty()) {
    const int n =
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    text.resize(static_cast<size_t>(n));
    if (n > 0)
      MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0], n);
  }
  std::string out(kUtf16Mark, 2);
  for (wchar_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>((c >> 8) & 0xFF);
  }
  return out;
}

}  // namespace

TIniFile::TIniFile(const std::string& fileName) : fileName_(fileName) {}

TIniFile::~TIniFile() { UpdateFile(); }

void TIniFile::UpdateFile() {
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, WinPath(fileName_).c_str());
}

// The profile functions keep Unicode only in a UTF-16 file, and create a single-byte one. So the
// file is made UTF-16 LE with its byte-order mark before the first write: created so when missing;
// an existing single-byte file has its text carried over (read in the ANSI code page), through a
// new file that replaces it whole. When that cannot be done the file stays as it was.
void TIniFile::MakeUnicodeFile() {
  if (unicodeChecked_) return;
  const std::wstring path = WinPath(fileName_);
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) {
    FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return;  // a folder in its place, or no right to write: the write says so
    if (!WriteFileBytes(file.Get(), std::string(kUtf16Mark, 2))) {
      file.Close();
      DeleteFileW(path.c_str());
      return;
    }
    unicodeChecked_ = true;
    return;
  }
  unicodeChecked_ = true;
  if (bytes.compare(0, 2, kUtf16Mark) == 0) return;
  UpdateFile();  // the system's cached copy first
  if (!ReadFileBytes(path, bytes)) return;
  const std::wstring temporary = WinPath(fileName_ + ".new");
  {
    FileHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return;
    if (!WriteFileBytes(file.Get(), AsUtf16File(bytes))) {
      file.Close();
      DeleteFileW(temporary.c_str());
      return;
    }
  }
  if (!MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
    DeleteFileW(temporary.c_str());
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
  wchar_t buffer[kMaxValueLength + 1];
  DWORD n = GetPrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(), kMissing, buffer,
                                     kMaxValueLength + 1, WinPath(fileName_).c_str());
  std::wstring value(buffer, n);
  return value == kMissing ? def : Narrow(value);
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
  MakeUnicodeFile();
  if (!WritePrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(), Widen(value).c_str(),
                                  WinPath(fileName_).c_str()))
    throw EVelkanError("Unable to write to " + fileName_);
  // A file that stayed single-byte turns what its code page lacks into "?": that is no write.
  if (!IsAscii(value) && value.size() <= kMaxValueLength &&
      ReadString(section, key, std::string()) != value)
    throw EVelkanError("Unable to write to " + fileName_ + " (it cannot hold the characters of " +
                       key + ")");
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

namespace {
int RecoveryPartsOrZero(int r) { return r >= 0 && r <= ini::kMaxRecoveryParts ? r : 0; }
}  // namespace

int ReadRecoveryParts(const TIniFile& ini) {
  return RecoveryPartsOrZero(
      ini.ReadInteger(ini::kPreferences, ini::kRecoveryParts, ini::kDefaultRecoveryParts));
}

void WriteRecoveryParts(TIniFile& ini, int r) {
  ini.WriteInteger(ini::kPreferences, ini::kRecoveryParts, RecoveryPartsOrZero(r));
}

std::string ProgramFileName() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::string();
    if (n < buffer.size()) return Narrow(std::wstring(buffer.data(), n));
    buffer.resize(buffer.size() * 2);  // truncated: try a larger buffer
  }
}

std::string SettingsFileName() { return FolderOf(ProgramFileName()) + "Velkan.ini"; }

std::string VersionText(HMODULE module) {
  if (module == nullptr) module = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(VS_VERSION_INFO), RT_VERSION);
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const void* block = loaded ? LockResource(loaded) : nullptr;
  uint32_t versionMS = 0, versionLS = 0;
  if (block == nullptr ||
      !FixedFileVersionOf(static_cast<const unsigned char*>(block), SizeofResource(module, found),
                          &versionMS, &versionLS))
    return std::string();
  return VersionTextOf(versionMS, versionLS);
}

char UserDecimalSeparator() {
  wchar_t buffer[8] = {};
  // A separator beyond ASCII does not fit the size texts' one character: '.' is used then.
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 8) > 1 && buffer[0] < 0x80)
    return static_cast<char>(buffer[0]);
  return '.';
}
