// CRC-32 of the IEEE 802.3 polynomial, reflected (the check value of ZIP, 7-Zip and SFV files):
// Crc32("123456789") = 0xCBF43926.
//
// Two methods giving the same values: a table method (a byte per step through a 1 KiB table
// that Init builds in the caller's zero-initialised storage, so that no table is stored in a
// program file), and on x86 processors with carry-less multiplication (PCLMULQDQ, with SSE4.1) a
// folding method that takes 64 bytes per step. Init chooses by asking the processor (cpuid).
// Both are small on purpose: the joiner carries this code in every package. The folding method
// runs at several GB/s, far above any disk; the table method is the fallback for processors
// from before 2010, for short runs and for the last bytes of a run.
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
// Folds 64-byte blocks with carry-less multiplication into four 16-byte lanes: lane[] then
// holds 64 bytes whose CRC from a running value of 0 is the CRC of data[0..size) from the
// running value c (inverted); size is a multiple of 64 and at least 64. The lanes go abreast,
// each folded over 512 bits by the constants x^(512+32) and x^(512-32) mod P (bit-reflected),
// so that their multiplications overlap instead of waiting for each other. The caller runs the
// 64 bytes through the tables, which leaves no reduction to code here.
__attribute__((target("pclmul,sse4.1"))) inline void FoldClmul(u32 c, const unsigned char* data,
                                                                size_type size, __m128i* lane) {
  const __m128i k = _mm_set_epi64x(0x01c6e41596LL, 0x0154442bd4LL);
  const __m128i* block = (const __m128i*)data;
  const __m128i* end = (const __m128i*)(data + size);
  for (int i = 0; i < 4; ++i) lane[i] = _mm_loadu_si128(block + i);
  lane[0] = _mm_xor_si128(lane[0], _mm_cvtsi32_si128((int)c));
  while ((block += 4) < end) {
    for (int i = 0; i < 4; ++i) {
      __m128i x = lane[i];
      lane[i] = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00),
                                            _mm_clmulepi64_si128(x, k, 0x11)),
                              _mm_loadu_si128(block + i));
    }
  }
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
  // The folding method; call only when HasClmul(). Short runs (under 128 bytes) and the last
  // bytes of a run that are not a whole 64-byte block go through the tables.
  u32 UpdateClmul(u32 crc, const void* data, size_type size) const {
    const unsigned char* p = (const unsigned char*)data;
    u32 c = ~crc;
    if (size >= 128) {
      size_type blocks = size & ~(size_type)63;
      __m128i lane[4];
      FoldClmul(c, p, blocks, lane);
      c = Slice(0, (const unsigned char*)lane, sizeof lane);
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
