// Writes a joiner package with its integrity record through the engine's writer, for parts that
// are already in their folder (the join benchmark makes them with split -b, or the split job):
// every part's size and CRC-32 are read here, as the split job computes them while it splits;
// with RECOVERY_PARTS r, the recovery parts name.rec1 ... name.recR beside them (written by the
// split job) too, and the record is version 3.
// Usage: package_bench SOURCE_NAME FOLDER\ PART_COUNT STUB [RECOVERY_PARTS]
//   SOURCE_NAME  the original file's name (its parts are FOLDER\name.000 ...)
//   STUB         the joiner program
// Prints "ok <package path>" or "failed <reason>".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "crc32.h"
#include "splitter/engine/JoinerPackage.h"
#include "splitter/engine/Paths.h"

namespace {

std::vector<char> ReadAll(const std::string& path, bool* ok) {
  std::vector<char> bytes;
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  *ok = f != INVALID_HANDLE_VALUE;
  if (!*ok) return bytes;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  CloseHandle(f);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::printf("usage: package_bench SOURCE_NAME FOLDER\\ PART_COUNT STUB [RECOVERY_PARTS]\n");
    return 2;
  }
  const int recoveryParts = argc == 6 ? std::atoi(argv[5]) : 0;
  const std::string name = argv[1];
  const std::string folder = argv[2];
  const int count = std::atoi(argv[3]);
  static crc32::Crc32 crc;
  crc.Init();

  std::vector<PartCheck> checks, recovery;
  static char buffer[1 << 20];
  for (int i = 0; i < count + recoveryParts; ++i) {
    const std::string path =
        folder + (i < count ? PartName(name, i) : RecoveryPartName(name, i - count));
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
      std::printf("failed cannot open %s\n", path.c_str());
      return 1;
    }
    PartCheck check = {0, 0};
    DWORD got = 0;
    while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      check.crc = crc.Update(check.crc, buffer, got);
      check.size += got;
    }
    CloseHandle(f);
    (i < count ? checks : recovery).push_back(check);
  }
  bool ok = false;
  const std::vector<char> stub = ReadAll(argv[4], &ok);
  if (!ok) {
    std::printf("failed cannot read %s\n", argv[4]);
    return 1;
  }
  // The source itself is not needed: without it the package says "time and attributes unknown".
  const std::string source = folder + name;
  try {
    WriteJoinerPackage(source, folder, count, stub, checks, recovery);
  } catch (const std::exception& e) {
    std::printf("failed %s\n", e.what());
    return 1;
  }
  std::printf("ok %s\n", JoinerPackagePath(source, folder).c_str());
  return 0;
}
