// CRC-32 of the IEEE 802.3 polynomial, reflected (the check value of ZIP, 7-Zip and SFV files):
// Crc32("123456789") = 0xCBF43926.
//
// Two methods giving the same values: a table method (slicing by eight, 8 KiB of tables that
// Init builds in the caller's zero-initialised storage, so that no table is stored in a program
// file), and on x86 processors with carry-less multiplication (PCLMULQDQ, with SSE4.1) a folding
// method that takes 64 bytes per step. Init chooses by asking the processor (cpuid).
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
// inverted. size is a multiple of 16 and at least 64. The constants are x^n mod P for the
// distances folded over (4 x 128 and 128 bits, then 64 and 32), bit-reflected, and the
// Barrett constants of P.
__attribute__((target("pclmul,sse4.1"))) inline u32 FoldClmul(u32 crc, const unsigned char* p,
                                                               size_type size) {
  const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596LL, 0x0154442bd4LL);
  const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009eLL, 0x01751997d0LL);
  const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124LL);
  const __m128i poly = _mm_set_epi64x(0x01f7011641LL, 0x01db710641LL);
  const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);

  __m128i x1 = _mm_loadu_si128((const __m128i*)(p + 0));
  __m128i x2 = _mm_loadu_si128((const __m128i*)(p + 16));
  __m128i x3 = _mm_loadu_si128((const __m128i*)(p + 32));
  __m128i x4 = _mm_loadu_si128((const __m128i*)(p + 48));
  x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128((int)crc));
  p += 64;
  size -= 64;
  // Four lanes of 128 bits, each folded 512 bits forward onto the next 64 bytes.
  while (size >= 64) {
    __m128i y1 = _mm_clmulepi64_si128(x1, k1k2, 0x00);
    __m128i y2 = _mm_clmulepi64_si128(x2, k1k2, 0x00);
    __m128i y3 = _mm_clmulepi64_si128(x3, k1k2, 0x00);
    __m128i y4 = _mm_clmulepi64_si128(x4, k1k2, 0x00);
    x1 = _mm_clmulepi64_si128(x1, k1k2, 0x11);
    x2 = _mm_clmulepi64_si128(x2, k1k2, 0x11);
    x3 = _mm_clmulepi64_si128(x3, k1k2, 0x11);
    x4 = _mm_clmulepi64_si128(x4, k1k2, 0x11);
    x1 = _mm_xor_si128(_mm_xor_si128(x1, y1), _mm_loadu_si128((const __m128i*)(p + 0)));
    x2 = _mm_xor_si128(_mm_xor_si128(x2, y2), _mm_loadu_si128((const __m128i*)(p + 16)));
    x3 = _mm_xor_si128(_mm_xor_si128(x3, y3), _mm_loadu_si128((const __m128i*)(p + 32)));
    x4 = _mm_xor_si128(_mm_xor_si128(x4, y4), _mm_loadu_si128((const __m128i*)(p + 48)));
    p += 64;
    size -= 64;
  }
  // The four lanes into one, then the remaining 16-byte blocks onto it.
  __m128i lanes[3] = {x2, x3, x4};
  for (int i = 0; i < 3; ++i) {
    __m128i y = _mm_clmulepi64_si128(x1, k3k4, 0x00);
    x1 = _mm_clmulepi64_si128(x1, k3k4, 0x11);
    x1 = _mm_xor_si128(_mm_xor_si128(x1, y), lanes[i]);
  }
  while (size >= 16) {
    __m128i y = _mm_clmulepi64_si128(x1, k3k4, 0x00);
    x1 = _mm_clmulepi64_si128(x1, k3k4, 0x11);
    x1 = _mm_xor_si128(_mm_xor_si128(x1, y), _mm_loadu_si128((const __m128i*)p));
    p += 16;
    size -= 16;
  }
  // 128 bits to 64, 64 to 32, then the Barrett reduction modulo P.
  __m128i y = _mm_clmulepi64_si128(x1, k3k4, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), y);
  y = _mm_srli_si128(x1, 4);
  x1 = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00);
  x1 = _mm_xor_si128(x1, y);
  y = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
  y = _mm_clmulepi64_si128(_mm_and_si128(y, low32), poly, 0x00);
  x1 = _mm_xor_si128(x1, y);
  return (u32)_mm_extract_epi32(x1, 1);
}

// True when the processor has PCLMULQDQ and SSE4.1.
inline bool ProcessorHasClmul() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  return (c & bit_PCLMUL) != 0 && (c & bit_SSE4_1) != 0;
}
#endif

class Crc32 {
 public:
  // Builds the tables and chooses the method. Call once before Update.
  void Init() {
    for (u32 i = 0; i < 256; ++i) {
      u32 c = i;
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (kPolynomial & (0u - (c & 1)));
      table_[0][i] = c;
    }
    for (u32 i = 0; i < 256; ++i) {
      for (int t = 1; t < 8; ++t) {
        table_[t][i] = (table_[t - 1][i] >> 8) ^ table_[0][table_[t - 1][i] & 0xFF];
      }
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
    if (size >= 64) {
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
  // Slicing by eight over inverted running value c.
  u32 Slice(u32 c, const unsigned char* p, size_type size) const {
    while (size >= 8) {
      u32 a = c ^ ((u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24);
      u32 b = (u32)p[4] | (u32)p[5] << 8 | (u32)p[6] << 16 | (u32)p[7] << 24;
      c = table_[7][a & 0xFF] ^ table_[6][(a >> 8) & 0xFF] ^ table_[5][(a >> 16) & 0xFF] ^
          table_[4][a >> 24] ^ table_[3][b & 0xFF] ^ table_[2][(b >> 8) & 0xFF] ^
          table_[1][(b >> 16) & 0xFF] ^ table_[0][b >> 24];
      p += 8;
      size -= 8;
    }
    while (size > 0) {
      c = (c >> 8) ^ table_[0][(c ^ *p++) & 0xFF];
      --size;
    }
    return c;
  }

  u32 table_[8][256];
#if CRC32_HAVE_CLMUL
  bool clmul_;
#endif
};

}  // namespace crc32
