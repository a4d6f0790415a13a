#include "splitter/ui/MainFormSystem.h"

#include <windows.h>

#include <vector>

#include "splitter/base/Text.h"
#include "splitter/engine/FileIO.h"
#include "splitter/engine/OwnOutputs.h"
#include "splitter/engine/Paths.h"
#include "splitter/engine/Reassembler.h"
#include "splitter/ui/Settings.h"

std::string ProgramFolder() { return ExtractFilePath(ProgramFileName()); }

// ---------------------------------------------------------------------------------------------
// TSystemSplitProbe

namespace {

// The file at path opened for reading (sharing everything), or an invalid handle.
HANDLE OpenToRecognise(const std::string& path) {
  return CreateFileW(WinPath(path).c_str(), GENERIC_READ,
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

bool TSystemSplitProbe::FileExists(const std::string& path) { return ::FileExists(path); }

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
