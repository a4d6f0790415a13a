// The simplest CRC-checked join, for comparison with the joiner package: one thread reads each
// part in 61,440-byte buffers (sequential scan), adds each buffer to a CRC-32 and writes it to the
// result; no window, no record, no checks before the copy, no temporary file, no flush. What is
// left between its time and the joiner's is what the joiner's window, checks and safety cost.
// With no parts it only starts and ends: Wine's start-up cost of a console program.
//   plain_join.exe RESULT PREFIX COUNT     (parts PREFIX000, PREFIX001, ..., as the splitter names them)
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "common/crc32.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const int count = std::atoi(argv[3]);
  if (count == 0) return 0;
  crc32::Crc32 crc;
  crc.Init();
  HANDLE out = CreateFileA(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return 1;
  static unsigned char buffer[61440];
  unsigned total = 0;
  for (int i = 0; i < count; ++i) {
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, "%s%03d", argv[2], i);
    HANDLE part = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (part == INVALID_HANDLE_VALUE) return 1;
    unsigned c = 0;
    DWORD got = 0, wrote = 0;
    while (ReadFile(part, buffer, sizeof buffer, &got, nullptr) && got != 0) {
      c = crc.Update(c, buffer, got);
      if (!WriteFile(out, buffer, got, &wrote, nullptr) || wrote != got) return 1;
    }
    CloseHandle(part);
    total ^= c;
  }
  CloseHandle(out);
  std::printf("%08x\n", total);  // keeps the CRC from being optimised away
  return 0;
}
