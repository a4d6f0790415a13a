// CRC-32 of the IEEE 802.3 polynomial, reflected (the check value of ZIP, 7-Zip and SFV files):
// Crc32("123456789") = 0xCBF43926.
//
// Two methods giving the same values: a table method (a byte per step through a 1 KiB table
// that Init builds in the caller's zero-initialised storage, so that no table is stored in a
// program file), and on x86 processors with carry-less multiplication (PCLMULQDQ, with SSE4.1) a
// folding method that takes 16 bytes per step. Init chooses by asking the processor (cpuid).
// Both are small on purpose: the joiner carries this code in every package. The folding method
// runs at several GB/s, far above any disk; the table method is the fallback for processors
// from before 2010 and for the last bytes of a run.
//
// Freestanding: no C runtime, no Windows headers; the joiner uses it without a run time.
//
//   static crc32::Crc32 g_crc;          // zero-initialised storage
//   g_crc.Init();                       // once, before any Update
//   u32 crc = 0;                        // the CRC of no bytes
//   crc = g_crc.Update(crc, data, n);   // as often as needed, in order
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#define CRC32_HAVE_CLMUL 1
#include <cpuid.h>
#include <smmintrin.h>
#include <wmmintrin.h>
#endif

namespace crc32 {

typedef unsigned int u32;
typedef __SIZE_TYPE__ size_type;

const u32 kPolynomial = 0xEDB88320u;  // 0x04C11DB7, bits reversed

#if CRC32_HAVE_CLMUL
// Folds 16-byte blocks with carry-less multiplication; crc is the running value, already
// inverted; size is a multiple of 16 and at least 32. The constants are x^n mod P for the
// distances folded over (128 + 32 and 128 - 32 bits, then 64 bits), bit-reflected, and the
// Barrett constants of P.
__attribute__((target("pclmul,sse4.1"))) inline u32 FoldClmul(u32 crc, const unsigned char* p,
                                                               size_type size) {
  const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009eLL, 0x01751997d0LL);
  const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124LL);
  const __m128i poly = _mm_set_epi64x(0x01f7011641LL, 0x01db710641LL);
  const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);

  __m128i x = _mm_xor_si128(_mm_loadu_si128((const __m128i*)p), _mm_cvtsi32_si128((int)crc));
  for (size_type at = 16; at < size; at += 16) {
    __m128i y = _mm_clmulepi64_si128(x, k3k4, 0x00);
    x = _mm_clmulepi64_si128(x, k3k4, 0x11);
    x = _mm_xor_si128(_mm_xor_si128(x, y), _mm_loadu_si128((const __m128i*)(p + at)));
  }
  // 128 bits to 64, 64 to 32, then the Barrett reduction modulo P.
  __m128i y = _mm_clmulepi64_si128(x, k3k4, 0x10);
  x = _mm_xor_si128(_mm_srli_si128(x, 8), y);
  y = _mm_srli_si128(x, 4);
  x = _mm_clmulepi64_si128(_mm_and_si128(x, low32), k5, 0x00);
  x = _mm_xor_si128(x, y);
  y = _mm_clmulepi64_si128(_mm_and_si128(x, low32), poly, 0x10);
  y = _mm_clmulepi64_si128(_mm_and_si128(y, low32), poly, 0x00);
  x = _mm_xor_si128(x, y);
  return (u32)_mm_extract_epi32(x, 1);
}

// True when the processor has PCLMULQDQ and SSE4.1 (leaf 1 exists on every processor that
// runs these programs).
inline bool ProcessorHasClmul() {
  unsigned a, b, c, d;
  __cpuid(1, a, b, c, d);
  return (c & (bit_PCLMUL | bit_SSE4_1)) == (bit_PCLMUL | bit_SSE4_1);
}
#endif

class Crc32 {
 public:
  // Builds the tables and chooses the method. Call once before Update.
  void Init() {
    for (u32 i = 0; i < 256; ++i) {
      u32 c = i;
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (kPolynomial & (0u - (c & 1)));
      table_[i] = c;
    }
#if CRC32_HAVE_CLMUL
    clmul_ = ProcessorHasClmul();
#endif
  }

  // The CRC of the bytes given so far followed by data[0..size).
  u32 Update(u32 crc, const void* data, size_type size) const {
#if CRC32_HAVE_CLMUL
    if (clmul_) return UpdateClmul(crc, data, size);
#endif
    return UpdateTable(crc, data, size);
  }

  // The table method alone.
  u32 UpdateTable(u32 crc, const void* data, size_type size) const {
    return ~Slice(~crc, (const unsigned char*)data, size);
  }

#if CRC32_HAVE_CLMUL
  // The folding method; call only when HasClmul(). Short runs and the last bytes of a run that
  // are not a whole 16-byte block go through the tables.
  u32 UpdateClmul(u32 crc, const void* data, size_type size) const {
    const unsigned char* p = (const unsigned char*)data;
    u32 c = ~crc;
    if (size >= 32) {
      size_type blocks = size & ~(size_type)15;
      c = FoldClmul(c, p, blocks);
      p += blocks;
      size -= blocks;
    }
    return ~Slice(c, p, size);
  }
  bool HasClmul() const { return clmul_; }
#endif

 private:
  // A byte at a time over the inverted running value c.
  u32 Slice(u32 c, const unsigned char* p, size_type size) const {
    for (; size > 0; --size) c = (c >> 8) ^ table_[(c ^ *p++) & 0xFF];
    return c;
  }

  u32 table_[256];
#if CRC32_HAVE_CLMUL
  bool clmul_;
#endif
};

}  // namespace crc32
