// File-system questions of the main window: the base library's helpers (FileSizeOf,
// DirectoryExists, FileExists, SameFile), the program's own folder and the split's probe.
#pragma once

#include <string>
#include <vector>

#include "splitter/base/FileSystem.h"
#include "splitter/ui/MainFormRules.h"

// The folder of the program file, ending in "\".
std::string ProgramFolder();

// The split's file-system questions answered by the system. Earlier outputs are recognised from
// their bytes (splitter/engine/OwnOutputs.h); a file that cannot be read is not recognised.
class TSystemSplitProbe : public ISplitProbe {
 public:
  bool DirectoryExists(const std::string& path) override;
  bool FileExists(const std::string& path) override;
  bool SameFile(const std::string& a, const std::string& b) override;
  bool BatchLineFits(const std::string& fileName, int partCount, std::string& warning) override;
  TEarlierOutput EarlierPackage(const std::string& path, const std::string& sourcePath) override;
  TEarlierOutput EarlierBatchScript(const std::string& path,
                                    const std::string& sourcePath) override;
  TEarlierOutput EarlierChecksumFile(const std::string& path,
                                     const std::string& sourcePath) override;
  int MaxNameLength(const std::string& folder) override;
};

// The space a folder's volume has for this user, and its cluster size (0 when unknown); false
// when the system cannot tell (the check is then not made).
bool VolumeSpace(const std::string& folder, int64_t& freeBytes, int64_t& clusterBytes);

// Tests answer the question instead of the system (nullptr: the system again).
using TVolumeSpaceFn = bool (*)(const std::string& folder, int64_t& freeBytes,
                                int64_t& clusterBytes);
void SetVolumeSpaceSeam(TVolumeSpaceFn fn);
