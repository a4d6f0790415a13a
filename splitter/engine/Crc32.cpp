// CRC-32 of the split: the values of common/crc32.h (which the joiner checks), computed 64 bytes
// per step over four 16-byte lanes where the processor has carry-less multiplication. The
// joiner's one-lane fold is kept small for the package; the splitter computes the CRC of every
// byte it writes, so it takes the wider fold, about four times as fast (tested equal to the
// table method over every length and alignment).
#include <cstddef>
#include <cstdint>

#include "crc32.h"
#include "splitter/engine/Reassembler.h"

namespace {

const crc32::Crc32& Tables() {
  static const crc32::Crc32& tables = []() -> const crc32::Crc32& {
    static crc32::Crc32 storage;  // zero-initialised; built here, not stored in the program
    storage.Init();
    return storage;
  }();
  return tables;
}

#if CRC32_HAVE_CLMUL
__attribute__((target("pclmul,sse4.1"))) inline __m128i Load(const unsigned char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// x carried over the distance of k (x^n mod P for its two halves), added to the next block.
__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
  const __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
  const __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

// Folds `size` bytes (a multiple of 16, at least 64) into the running value c (inverted), four
// lanes at a time while 64 bytes remain, then one lane; returns the new running value. The
// constants are x^n mod P, bit-reflected, for the distances folded over: 4 x 128 + 32 and
// 4 x 128 - 32 bits for four lanes, 128 + 32 and 128 - 32 for one, then 64 bits, and the
// Barrett constants of P.
__attribute__((target("pclmul,sse4.1"))) uint32_t Fold4(uint32_t c, const unsigned char* p,
                                                         size_t size) {
  const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596LL, 0x0154442bd4LL);
  const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009eLL, 0x01751997d0LL);
  const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124LL);
  const __m128i poly = _mm_set_epi64x(0x01f7011641LL, 0x01db710641LL);
  const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
  __m128i x0 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128((int)c));
  __m128i x1 = Load(p + 16), x2 = Load(p + 32), x3 = Load(p + 48);
  p += 64;
  size -= 64;
  for (; size >= 64; p += 64, size -= 64) {
    x0 = Fold(x0, k1k2, Load(p));
    x1 = Fold(x1, k1k2, Load(p + 16));
    x2 = Fold(x2, k1k2, Load(p + 32));
    x3 = Fold(x3, k1k2, Load(p + 48));
  }
  __m128i x = Fold(Fold(Fold(x0, k3k4, x1), k3k4, x2), k3k4, x3);
  for (; size >= 16; p += 16, size -= 16) x = Fold(x, k3k4, Load(p));

  // 128 bits to 64, 64 to 32, then the Barrett reduction modulo P.
  __m128i y = _mm_clmulepi64_si128(x, k3k4, 0x10);
  x = _mm_xor_si128(_mm_srli_si128(x, 8), y);
  y = _mm_srli_si128(x, 4);
  x = _mm_clmulepi64_si128(_mm_and_si128(x, low32), k5, 0x00);
  x = _mm_xor_si128(x, y);
  y = _mm_clmulepi64_si128(_mm_and_si128(x, low32), poly, 0x10);
  y = _mm_clmulepi64_si128(_mm_and_si128(y, low32), poly, 0x00);
  x = _mm_xor_si128(x, y);
  return (uint32_t)_mm_extract_epi32(x, 1);
}
#endif

}  // namespace

uint32_t Crc32Update(uint32_t crc, const void* data, size_t size) {
  const crc32::Crc32& tables = Tables();
#if CRC32_HAVE_CLMUL
  if (size >= 64 && tables.HasClmul()) {
    const size_t blocks = size & ~static_cast<size_t>(15);
    const uint32_t c = Fold4(~crc, static_cast<const unsigned char*>(data), blocks);
    return tables.UpdateTable(~c, static_cast<const unsigned char*>(data) + blocks, size - blocks);
  }
#endif
  return tables.Update(crc, data, size);
}

uint32_t Crc32UpdateTable(uint32_t crc, const void* data, size_t size) {
  return Tables().UpdateTable(crc, data, size);
}
