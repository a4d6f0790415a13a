// Splits a file with the engine and writes its checksum file, as the window's split does, for
// the checks by other programs' SFV readers (sfv_tools_test.sh); given the joiner program too,
// its joiner package (time_zone_test.sh).
//   sfv_split SOURCE SAVE_FOLDER PART_BYTES [JOINER_EXE]
#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <stdexcept>

#include "splitter/base/FileSystem.h"
#include "splitter/base/Handles.h"
#include "splitter/base/Text.h"
#include "splitter/engine/ChecksumFile.h"
#include "splitter/engine/JoinerPackage.h"
#include "splitter/engine/SplitJob.h"

int main() {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || (argc != 4 && argc != 5)) {
    std::fprintf(stderr, "usage: sfv_split SOURCE SAVE_FOLDER PART_BYTES [JOINER_EXE]\n");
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
  std::vector<PartCheck> checks;
  for (const TPartInfo& part : result.parts) {
    crcs.push_back(part.crc);
    checks.push_back({static_cast<uint64_t>(part.size), part.crc});
  }
  try {
    WriteChecksumFile(request.sourcePath, request.saveFolder, request.totalSize, crcs);
    if (argc == 5) {
      FileHandle stub(CreateFileW(argv[4], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  0, nullptr));
      LARGE_INTEGER size;
      if (!stub.Valid() || !GetFileSizeEx(stub.Get(), &size)) throw std::runtime_error("no stub");
      std::vector<char> bytes(static_cast<size_t>(size.QuadPart));
      DWORD got = 0;
      if (!ReadFile(stub.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) ||
          got != bytes.size())
        throw std::runtime_error("cannot read the stub");
      WriteJoinerPackage(request.sourcePath, request.saveFolder, result.PartCount(), bytes, checks);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
