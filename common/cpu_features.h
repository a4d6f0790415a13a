// What the processor and the system offer the vector methods of common/, asked once by each
// Init. Freestanding: no C runtime, no Windows headers. x86 only.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>

namespace cpu {

// AVX2 needs the processor's feature bit and the system's saving of the 256-bit registers
// (OSXSAVE, and XCR0 with the SSE and AVX states). `ecx1` is CPUID leaf 1's ECX.
inline bool HasAvx2(unsigned ecx1) {
  if ((ecx1 & (bit_OSXSAVE | bit_AVX)) != (bit_OSXSAVE | bit_AVX) || __get_cpuid_max(0, 0) < 7) {
    return false;
  }
  unsigned lo, hi, a, b, c, d;
  __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  __cpuid_count(7, 0, a, b, c, d);
  return (lo & 6) == 6 && (b & bit_AVX2) != 0;
}

}  // namespace cpu
#endif
