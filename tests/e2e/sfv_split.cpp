// Splits a file with the engine and writes its checksum file, as the window's split does, for
// the checks by other programs' SFV readers (sfv_tools_test.sh).
//   sfv_split SOURCE SAVE_FOLDER PART_BYTES
#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "splitter/base/FileSystem.h"
#include "splitter/base/Text.h"
#include "splitter/engine/ChecksumFile.h"
#include "splitter/engine/SplitJob.h"

int main() {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc != 4) {
    std::fprintf(stderr, "usage: sfv_split SOURCE SAVE_FOLDER PART_BYTES\n");
    return 2;
  }
  TSplitRequest request;
  request.sourcePath = Narrow(argv[1]);
  request.saveFolder = Narrow(argv[2]);
  request.partSize = std::wcstoll(argv[3], nullptr, 10);
  request.totalSize = FileSizeOf(request.sourcePath);
  const std::atomic<bool> cancel(false);
  const TSplitResult result = TSplitJob(request).Run(nullptr, cancel);
  if (!result.Done()) {
    std::fprintf(stderr, "split failed: %s\n", result.errorText.c_str());
    return 1;
  }
  std::vector<uint32_t> crcs;
  for (const TPartInfo& part : result.parts) crcs.push_back(part.crc);
  try {
    WriteChecksumFile(request.sourcePath, request.saveFolder, request.totalSize, crcs);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
