#include "splitter/ui/MainFormSystem.h"

#include <windows.h>

#include <vector>

#include "splitter/base/Text.h"
#include "splitter/engine/BatchScript.h"
#include "splitter/engine/ChecksumFile.h"
#include "splitter/engine/FileIO.h"
#include "splitter/engine/OwnOutputs.h"
#include "splitter/engine/Paths.h"
#include "splitter/ui/Settings.h"

std::string ProgramFolder() { return ExtractFilePath(ProgramFileName()); }

// ---------------------------------------------------------------------------------------------
// TSystemSplitProbe

namespace {

using engine::OpenToInspect;
using engine::ReadAt;

// A failed size query gives 0, so callers treat such a file like an empty one.
uint64_t SizeOf(HANDLE file) {
  LARGE_INTEGER size;
  return GetFileSizeEx(file, &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
}

}  // namespace

// The leading :: here and in the next two methods picks the global helper; without it each method
// would call itself without end.
bool TSystemSplitProbe::DirectoryExists(const std::string& path) { return ::DirectoryExists(path); }

bool TSystemSplitProbe::FileExists(const std::string& path) { return ::FileExists(path); }

bool TSystemSplitProbe::SameFile(const std::string& a, const std::string& b) {
  return ::SameFile(a, b);
}

bool TSystemSplitProbe::BatchLineFits(const std::string& fileName, int partCount,
                                      std::string& warning) {
  return CheckBatchLineLength(fileName, partCount, &warning);
}

TEarlierOutput TSystemSplitProbe::EarlierPackage(const std::string& path,
                                                 const std::string& sourcePath) {
  FileHandle file(OpenToInspect(path));
  if (!file.Valid()) return {};
  const HANDLE h = file.Get();
  // The listing pulls the ranges it needs through the callback instead of taking the whole package
  // into memory. The callback uses the raw handle, so file must stay open until this call returns.
  const TPackageListing listing = ReadPackageListing(
      SizeOf(h), [h](uint64_t offset, uint32_t length) { return ReadAt(h, offset, length); },
      ExtractFileName(sourcePath));
  TEarlierOutput earlier;
  earlier.parts = listing.parts;
  earlier.originalSize = listing.originalSize;
  earlier.dosDate = listing.dosDate;
  earlier.recoveryParts = listing.recoveryParts;
  // This file's split names its size and last-write time (DOS form, as the package stores it).
  earlier.ofThisFile = listing.originalSize >= 0 && listing.originalSize == FileSizeOf(sourcePath) &&
                       listing.dosDate != -1 && listing.dosDate == engine::ReadDosDateTime(sourcePath);
  return earlier;
}

TEarlierOutput TSystemSplitProbe::EarlierBatchScript(const std::string& path,
                                                     const std::string& sourcePath) {
  FileHandle file(OpenToInspect(path));
  if (!file.Valid()) return {};
  const uint64_t size = SizeOf(file.Get());
  // Tested before the read below, which takes the whole script into memory in one piece.
  if (size > kOwnScriptMaxBytes) return {};
  TEarlierOutput earlier;
  earlier.parts = ::OwnBatchScriptParts(
      ReadAt(file.Get(), 0, static_cast<uint32_t>(size)), ExtractFileName(sourcePath),
      [](const std::string& line, std::string& bytes) { return ToOemCodePage(line, bytes); });
  if (earlier.parts.empty()) return earlier;
  // A script records neither size nor time: its parts must add up to the file's size, and the
  // script must not be older than the file's last write (an edit since makes another file).
  int64_t total = 0;
  for (const std::string& name : earlier.parts) {
    // Part names carry no folder of their own here; they are looked up beside the script.
    const int64_t part = FileSizeOf(ExtractFilePath(path) + name);
    if (part < 0 || total < 0) {
      // -1 marks the total as unknown, and the total < 0 test keeps it so: sizes 100, missing, 50
      // end as -1, not 50 or 150.
      total = -1;
      continue;
    }
    total += part;
  }
  FILETIME scriptWritten;
  const bool scriptTime = GetFileTime(file.Get(), nullptr, nullptr, &scriptWritten) != 0;
  earlier.originalSize = total;
  // The time reported is that of the script file itself, whereas the package and checksum methods
  // report a time recorded inside the file.
  earlier.dosDate = engine::ReadDosDateTime(path);
  WIN32_FILE_ATTRIBUTE_DATA source;
  // The order of the tests matters: scriptWritten and source hold usable times only after their
  // queries succeed, and && stops before CompareFileTime otherwise. Equal times count as a match.
  earlier.ofThisFile =
      scriptTime && total >= 0 && total == FileSizeOf(sourcePath) &&
      GetFileAttributesExW(WinPath(sourcePath).c_str(), GetFileExInfoStandard, &source) &&
      CompareFileTime(&scriptWritten, &source.ftLastWriteTime) >= 0;
  return earlier;
}

TEarlierOutput TSystemSplitProbe::EarlierChecksumFile(const std::string& path,
                                                      const std::string& sourcePath) {
  FileHandle file(OpenToInspect(path));
  if (!file.Valid()) return {};
  const uint64_t size = SizeOf(file.Get());
  if (size > kChecksumFileMaxBytes) return {};
  TSfvOriginal original;
  TEarlierOutput earlier;
  earlier.parts = OwnChecksumFileParts(ReadAt(file.Get(), 0, static_cast<uint32_t>(size)),
                                       ExtractFileName(sourcePath), &original);
  if (earlier.parts.empty()) return earlier;
  earlier.originalSize = original.size;
  earlier.dosDate = original.dosDate;
  // As for a package: this file's split names its size and last-write time.
  earlier.ofThisFile = original.size == FileSizeOf(sourcePath) && original.dosDate != -1 &&
                       original.dosDate == engine::ReadDosDateTime(sourcePath);
  return earlier;
}

int TSystemSplitProbe::MaxNameLength(const std::string& folder) {
  // The volume's root: GetVolumePathNameW finds it for any path on it.
  std::vector<wchar_t> root(Widen(folder).size() + MAX_PATH);
  DWORD maxComponent = 0;
  // The limit belongs to the volume, so its root is found first and then queried. If either call
  // fails, or the volume reports 0, the fixed value below is used.
  if (GetVolumePathNameW(WinPath(folder).c_str(), root.data(), static_cast<DWORD>(root.size())) &&
      GetVolumeInformationW(root.data(), nullptr, 0, nullptr, &maxComponent, nullptr, nullptr, 0) &&
      maxComponent > 0)
    return static_cast<int>(maxComponent);
  return 255;  // what NTFS, FAT32 (long names) and exFAT take
}

namespace {

TVolumeSpaceFn g_volumeSpaceSeam = nullptr;

}  // namespace

void SetVolumeSpaceSeam(TVolumeSpaceFn fn) { g_volumeSpaceSeam = fn; }

bool VolumeSpace(const std::string& folder, int64_t& freeBytes, int64_t& clusterBytes) {
  if (g_volumeSpaceSeam) return g_volumeSpaceSeam(folder, freeBytes, clusterBytes);
  const std::wstring path = WinPath(folder);
  ULARGE_INTEGER available, total, totalFree;
  if (!GetDiskFreeSpaceExW(path.c_str(), &available, &total, &totalFree)) return false;
  freeBytes = static_cast<int64_t>(available.QuadPart);
  clusterBytes = 0;
  wchar_t root[MAX_PATH + 1];
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
  if (GetVolumePathNameW(path.c_str(), root, MAX_PATH + 1) &&
      GetDiskFreeSpaceW(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters))
    clusterBytes = static_cast<int64_t>(sectorsPerCluster) * bytesPerSector;
  return true;
}
