#include "splitter/base/FileSystem.h"

#include <windows.h>


#include "splitter/base/Handles.h"
#include "splitter/base/Text.h"

namespace {

// The "\\?\" that starts a path taken literally ("\\?\C:\a", "\\?\UNC\server\share"): its
// "?" is no wildcard.
size_t LiteralPrefixLength(const std::string& path) {
  return path.compare(0, 4, "\\\\?\\") == 0 ? 4 : 0;
}

bool Attributes(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
  // A wildcard would match some other file; a name that is not UTF-8 (see NarrowName) would
  // be widened into another name.
  if (path.empty() || path.find_first_of("*?", LiteralPrefixLength(path)) != std::string::npos ||
      !IsUtf8(path))
    return false;
  return GetFileAttributesExW(WinPath(path).c_str(), GetFileExInfoStandard, &data) != 0;
}

struct FileIdentity {
  DWORD volume;
  DWORD indexHigh;
  DWORD indexLow;
  bool operator==(const FileIdentity& o) const {
    return volume == o.volume && indexHigh == o.indexHigh && indexLow == o.indexLow;
  }
};

bool IdentityOf(const std::string& path, FileIdentity& id) {
  if (path.empty()) return false;
  // No access rights asked and every sharing allowed: this open conflicts with nobody.
  // Backup semantics let it open folders too.
  FileHandle f(CreateFileW(WinPath(path).c_str(), 0,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!f.Valid() || !GetFileInformationByHandle(f.Get(), &info)) return false;
  id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return true;
}

std::wstring FullPath(const std::string& path) {
  const std::wstring wide = Widen(path);
  const std::wstring full = FullPathName(wide);
  return full.empty() ? wide : full;
}

}  // namespace

int64_t FileSizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!Attributes(path, data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return -1;
  return static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) |
                              data.nFileSizeLow);
}

bool DirectoryExists(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return Attributes(path, data) && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExists(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return Attributes(path, data) && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool SameFile(const std::string& a, const std::string& b) {
  FileIdentity ia, ib;
  if (IdentityOf(a, ia) && IdentityOf(b, ib)) return ia == ib;
  const std::wstring fa = FullPath(a), fb = FullPath(b);
  return CompareStringOrdinal(fa.c_str(), static_cast<int>(fa.size()), fb.c_str(),
                              static_cast<int>(fb.size()), TRUE) == CSTR_EQUAL;
}
