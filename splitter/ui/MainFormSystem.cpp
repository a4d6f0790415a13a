#include "splitter/ui/MainFormSystem.h"

#include <windows.h>

#include <vector>

#include "splitter/engine/Paths.h"
#include "splitter/ui/Settings.h"

int64_t FileSizeOf(const std::string& path) {
  if (path.empty() || path.find_first_of("*?") != std::string::npos) return -1;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(path.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return -1;
  FindClose(find);
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
  return static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) |
                              data.nFileSizeLow);
}

bool DirectoryExists(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ProgramFolder() { return ExtractFilePath(ProgramFileName()); }

namespace {

std::string FullUpperPath(const std::string& path) {
  std::vector<char> buffer(MAX_PATH);
  DWORD n =
      GetFullPathNameA(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  if (n >= buffer.size()) {
    buffer.resize(n + 1);
    n = GetFullPathNameA(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  }
  std::string full = (n == 0 || n >= buffer.size()) ? path : std::string(buffer.data(), n);
  if (!full.empty()) CharUpperBuffA(&full[0], static_cast<DWORD>(full.size()));
  return full;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  return FullUpperPath(a) == FullUpperPath(b);
}
