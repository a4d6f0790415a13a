#include "splitter/ui/MainFormSystem.h"

#include <windows.h>

#include <vector>

#include "splitter/engine/FileIO.h"
#include "splitter/engine/OwnOutputs.h"
#include "splitter/engine/Paths.h"
#include "splitter/engine/Reassembler.h"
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

// ---------------------------------------------------------------------------------------------
// TSystemSplitProbe

namespace {

// The file at path opened for reading (sharing everything), or an invalid handle.
HANDLE OpenToRecognise(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string ReadAt(HANDLE file, uint64_t offset, uint32_t length) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) return std::string();
  std::string bytes(length, '\0');
  uint32_t done = 0;
  while (done < length) {
    DWORD got = 0;
    if (!ReadFile(file, &bytes[done], length - done, &got, nullptr) || got == 0) break;
    done += got;
  }
  bytes.resize(done);
  return bytes;
}

uint64_t SizeOf(HANDLE file) {
  LARGE_INTEGER size;
  return GetFileSizeEx(file, &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
}

}  // namespace

bool TSystemSplitProbe::DirectoryExists(const std::string& path) { return ::DirectoryExists(path); }

bool TSystemSplitProbe::FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool TSystemSplitProbe::SameFile(const std::string& a, const std::string& b) {
  return ::SameFile(a, b);
}

bool TSystemSplitProbe::BatchLineFits(const std::string& fileName, int partCount,
                                      std::string& warning) {
  return CheckBatchLineLength(fileName, partCount, &warning);
}

std::vector<std::string> TSystemSplitProbe::OwnPackageParts(const std::string& path,
                                                            const std::string& sourceName) {
  FileHandle file(OpenToRecognise(path));
  if (!file.Valid()) return {};
  const HANDLE h = file.Get();
  return ::OwnPackageParts(
      SizeOf(h), [h](uint64_t offset, uint32_t length) { return ReadAt(h, offset, length); },
      sourceName);
}

std::vector<std::string> TSystemSplitProbe::OwnBatchScriptParts(const std::string& path,
                                                                const std::string& sourceName) {
  FileHandle file(OpenToRecognise(path));
  if (!file.Valid()) return {};
  const uint64_t size = SizeOf(file.Get());
  if (size > kOwnScriptMaxBytes) return {};
  return ::OwnBatchScriptParts(
      ReadAt(file.Get(), 0, static_cast<uint32_t>(size)), sourceName,
      [](const std::string& line, std::string& bytes) { return ToOemCodePage(line, bytes); });
}
