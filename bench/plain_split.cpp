// The simplest CRC-computing split, for comparison with the engine's split job: one thread reads
// the source in 61,440-byte buffers (sequential scan), adds each buffer to the current part's
// CRC-32 and writes it to that part; no window, no checks, no record, no re-assembler.
//   plain_split.exe SOURCE PREFIX PART_BYTES     (parts PREFIX000, PREFIX001, ...)
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "common/crc32.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const unsigned long long partBytes = std::strtoull(argv[3], nullptr, 10);
  if (partBytes == 0) return 2;
  crc32::Crc32 crc;
  crc.Init();
  HANDLE src = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (src == INVALID_HANDLE_VALUE) return 1;
  static unsigned char buffer[61440];
  unsigned total = 0;
  for (int index = 0;; ++index) {
    HANDLE part = INVALID_HANDLE_VALUE;
    unsigned c = 0;
    unsigned long long left = partBytes;
    while (left > 0) {
      DWORD want = left < sizeof buffer ? (DWORD)left : (DWORD)sizeof buffer, got = 0, wrote = 0;
      if (!ReadFile(src, buffer, want, &got, nullptr)) return 1;
      if (got == 0) break;
      if (part == INVALID_HANDLE_VALUE) {
        char name[MAX_PATH];
        std::snprintf(name, sizeof name, "%s%03d", argv[2], index);
        part = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
        if (part == INVALID_HANDLE_VALUE) return 1;
      }
      c = crc.Update(c, buffer, got);
      if (!WriteFile(part, buffer, got, &wrote, nullptr) || wrote != got) return 1;
      left -= got;
    }
    if (part == INVALID_HANDLE_VALUE) break;
    CloseHandle(part);
    total ^= c;
  }
  CloseHandle(src);
  std::printf("%08x\n", total);  // keeps the CRC from being optimised away
  return 0;
}
