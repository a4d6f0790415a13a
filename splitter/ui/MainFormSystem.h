// File-system questions of the main window, over the Windows API.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "splitter/ui/MainFormRules.h"

// The size of the file at path from its directory entry (64-bit); -1 when there is no such file
// (a folder, or a name with wildcards, is not a file).
int64_t FileSizeOf(const std::string& path);

// Whether a folder exists at path (with or without a trailing "\").
bool DirectoryExists(const std::string& path);

// The folder of the program file, ending in "\".
std::string ProgramFolder();

// Whether two paths name the same file, as Windows compares them: full paths, without regard
// to case.
bool SameFile(const std::string& a, const std::string& b);

// The split's file-system questions answered by the system. Earlier outputs are recognised from
// their bytes (splitter/engine/OwnOutputs.h); a file that cannot be read is not recognised.
class TSystemSplitProbe : public ISplitProbe {
 public:
  bool DirectoryExists(const std::string& path) override;
  bool FileExists(const std::string& path) override;
  bool SameFile(const std::string& a, const std::string& b) override;
  bool BatchLineFits(const std::string& fileName, int partCount, std::string& warning) override;
  std::vector<std::string> OwnPackageParts(const std::string& path,
                                           const std::string& sourceName) override;
  std::vector<std::string> OwnBatchScriptParts(const std::string& path,
                                               const std::string& sourceName) override;
};
