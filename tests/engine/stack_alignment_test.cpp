// 32-bit Windows enters our code (thread start routines, window procedures, other callbacks)
// with the stack aligned to 4 bytes only. Code that keeps 16-byte vectors on the stack must work
// from any such entry: the build makes the compiler realign where it needs to. These cases enter
// functions from each of the four possible stack offsets, as the system may.
#include <gtest/gtest.h>

#include <emmintrin.h>
#include <windows.h>

#include <cstdint>
#include <string>

#include "crc32.h"
#include "splitter/engine/Crc32.h"

namespace {

typedef uint32_t (*Probe)(uint32_t);

// Calls f(arg) with the stack pointer at `offset` (0, 4, 8 or 12) below a 16-byte boundary when
// the argument has been pushed, so that f starts at every alignment in turn.
uint32_t CallFromStackOffset(Probe f, uint32_t arg, uint32_t offset) {
  uint32_t result;
  __asm__ volatile(
      "mov %%esp, %%esi\n\t"
      "and $-16, %%esp\n\t"
      "sub %[offset], %%esp\n\t"
      "push %[arg]\n\t"
      "call *%[f]\n\t"
      "mov %%esi, %%esp"
      : "=a"(result)
      : [f] "r"(f), [arg] "r"(arg), [offset] "r"(offset)
      : "esi", "ecx", "edx", "memory", "cc");
  return result;
}

// Keeps a vector on its stack and reads it back with an aligned load (movdqa), which faults
// (an illegal-instruction or access-violation crash) when the vector is misaligned.
__attribute__((noinline, target("sse2"))) uint32_t VectorOnStack(uint32_t seed) {
  __m128i kept[1];
  kept[0] = _mm_set1_epi32((int)seed);
  __m128i back;
  __asm__ volatile("movdqa %1, %0" : "=x"(back) : "m"(kept[0]));
  return (uint32_t)_mm_cvtsi128_si32(_mm_add_epi32(back, back));
}

unsigned char g_data[4096];

// The CRC of g_data through the engine's entry point (its folding method keeps its lanes on the
// stack).
__attribute__((noinline)) uint32_t EngineCrc(uint32_t) { return Crc32Update(0, g_data, sizeof g_data); }

TEST(StackAlignment, VectorsOnTheStackWorkFromEveryEntryAlignment) {
  for (uint32_t offset = 0; offset < 16; offset += 4) {
    EXPECT_EQ(CallFromStackOffset(VectorOnStack, 21, offset), 42u) << "offset " << offset;
  }
}

TEST(StackAlignment, EngineCrcIsTheSameFromEveryEntryAlignment) {
  for (size_t i = 0; i < sizeof g_data; ++i) g_data[i] = (unsigned char)(5 + i * 7);
  static crc32::Crc32 table;  // zero-initialised
  table.Init();
  const uint32_t expected = table.UpdateTable(0, g_data, sizeof g_data);
  for (uint32_t offset = 0; offset < 16; offset += 4) {
    EXPECT_EQ(CallFromStackOffset(EngineCrc, 5, offset), expected) << "offset " << offset;
  }
}

}  // namespace
