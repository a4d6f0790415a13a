// MD5 (RFC 1321), the hash PAR 2.0 files name their data by: one stream at a time (Md5), and
// several streams fed equal lengths at once in the lanes of vector registers (Md5Lanes), for a
// split that walks every part at the same offsets.
//
// Freestanding: no C runtime, no Windows headers, no allocation.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#define MD5_HAVE_LANES 1
#include <immintrin.h>

#include "cpu_features.h"
#endif

namespace md5 {

typedef unsigned char u8;
typedef unsigned int u32;
typedef unsigned long long u64;
typedef __SIZE_TYPE__ size_type;

struct ScalarOps {
  typedef u32 V;
  static u32 Xor(u32 a, u32 b) { return a ^ b; }
  static u32 And(u32 a, u32 b) { return a & b; }
  static u32 OrNot(u32 a, u32 b) { return a | ~b; }
  static u32 Add(u32 a, u32 b) { return a + b; }
  static u32 Set(u32 a) { return a; }
  template <u32 s>
  static u32 Rotate(u32 a) {
    return (a << s) | (a >> (32 - s));
  }
};

#define MD5_METHOD CompressScalar
#define MD5_ATTR inline
#define MD5_OPS ScalarOps
#include "md5_compress.inc"

inline void Blocks(u32 h[4], const u8* p, size_type blocks) {
  for (; blocks; --blocks, p += 64) {
    u32 w[16];
    for (u32 j = 0; j < 16; ++j)
      w[j] = (u32)p[4 * j] | (u32)p[4 * j + 1] << 8 | (u32)p[4 * j + 2] << 16 |
             (u32)p[4 * j + 3] << 24;
    CompressScalar(h, w);
  }
}

// One stream: Init, Update as often as needed, Final.
struct Md5 {
  u32 h[4];
  u64 bytes;
  u8 tail[64];

  void Init() {
    h[0] = 0x67452301;
    h[1] = 0xefcdab89;
    h[2] = 0x98badcfe;
    h[3] = 0x10325476;
    bytes = 0;
  }

  void Update(const void* data, size_type size) {
    const u8* p = (const u8*)data;
    u32 used = (u32)(bytes & 63);
    bytes += size;
    if (used) {
      size_type take = 64 - used;
      if (take > size) take = size;
      __builtin_memcpy(tail + used, p, take);
      p += take;
      size -= take;
      if (used + take < 64) return;
      Blocks(h, tail, 1);
    }
    Blocks(h, p, size / 64);
    __builtin_memcpy(tail, p + (size & ~(size_type)63), size & 63);
  }

  // The hash of everything added; the state is spent.
  void Final(u8 out[16]) {
    u64 bits = bytes * 8;
    u8 pad[72] = {0x80};
    u32 used = (u32)(bytes & 63);
    u32 n = (used < 56 ? 56 : 120) - used;
    for (u32 i = 0; i < 8; ++i) pad[n + i] = (u8)(bits >> (8 * i));
    Update(pad, n + 8);
    for (u32 i = 0; i < 16; ++i) out[i] = (u8)(h[i / 4] >> (8 * (i % 4)));
  }

  // At a block boundary (the lane methods take only such streams).
  bool Aligned() const { return (bytes & 63) == 0; }
};

inline void Hash(const void* data, size_type size, u8 out[16]) {
  Md5 m;
  m.Init();
  m.Update(data, size);
  m.Final(out);
}

#if MD5_HAVE_LANES
#define MD5_OP(set) __attribute__((target(set), always_inline)) static inline
// Four streams in the 32-bit lanes of SSE2 registers.
struct Sse2Ops {
  typedef __m128i V;
  static const u32 kLanes = 4;
  MD5_OP("sse2") V Xor(V a, V b) { return _mm_xor_si128(a, b); }
  MD5_OP("sse2") V And(V a, V b) { return _mm_and_si128(a, b); }
  MD5_OP("sse2") V OrNot(V a, V b) { return _mm_or_si128(a, _mm_xor_si128(b, _mm_set1_epi32(-1))); }
  MD5_OP("sse2") V Add(V a, V b) { return _mm_add_epi32(a, b); }
  MD5_OP("sse2") V Set(u32 a) { return _mm_set1_epi32((int)a); }
  template <u32 s>
  MD5_OP("sse2") V Rotate(V a) {
    return _mm_or_si128(_mm_slli_epi32(a, s), _mm_srli_epi32(a, 32 - s));
  }
  // w[j] := word j of the block at p[lane] + at, for every lane (a 4 x 4 transpose of each 16
  // bytes of the four blocks).
  MD5_OP("sse2") void Load(const u8* const* p, size_type at, V w[16]) {
    for (u32 q = 0; q < 4; ++q) {
      V r0 = _mm_loadu_si128((const V*)(p[0] + at + 16 * q));
      V r1 = _mm_loadu_si128((const V*)(p[1] + at + 16 * q));
      V r2 = _mm_loadu_si128((const V*)(p[2] + at + 16 * q));
      V r3 = _mm_loadu_si128((const V*)(p[3] + at + 16 * q));
      V t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpackhi_epi32(r0, r1);
      V t2 = _mm_unpacklo_epi32(r2, r3), t3 = _mm_unpackhi_epi32(r2, r3);
      w[4 * q + 0] = _mm_unpacklo_epi64(t0, t2);
      w[4 * q + 1] = _mm_unpackhi_epi64(t0, t2);
      w[4 * q + 2] = _mm_unpacklo_epi64(t1, t3);
      w[4 * q + 3] = _mm_unpackhi_epi64(t1, t3);
    }
  }
  MD5_OP("sse2") V Get(const u32* v) { return _mm_loadu_si128((const V*)v); }
  MD5_OP("sse2") void Put(V a, u32* v) { _mm_storeu_si128((V*)v, a); }
  MD5_OP("sse2") void End() {}
};

// Eight streams in the lanes of AVX2 registers.
struct Avx2Ops {
  typedef __m256i V;
  static const u32 kLanes = 8;
  MD5_OP("avx2") V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
  MD5_OP("avx2") V And(V a, V b) { return _mm256_and_si256(a, b); }
  MD5_OP("avx2") V OrNot(V a, V b) {
    return _mm256_or_si256(a, _mm256_xor_si256(b, _mm256_set1_epi32(-1)));
  }
  MD5_OP("avx2") V Add(V a, V b) { return _mm256_add_epi32(a, b); }
  MD5_OP("avx2") V Set(u32 a) { return _mm256_set1_epi32((int)a); }
  template <u32 s>
  MD5_OP("avx2") V Rotate(V a) {
    return _mm256_or_si256(_mm256_slli_epi32(a, s), _mm256_srli_epi32(a, 32 - s));
  }
  // An 8 x 8 transpose of each 32 bytes of the eight blocks.
  MD5_OP("avx2") void Load(const u8* const* p, size_type at, V w[16]) {
    for (u32 q = 0; q < 2; ++q) {
      V r[8], t[8], u[8];
      for (u32 l = 0; l < 8; ++l) r[l] = _mm256_loadu_si256((const V*)(p[l] + at + 32 * q));
      for (u32 l = 0; l < 8; l += 2) {
        t[l] = _mm256_unpacklo_epi32(r[l], r[l + 1]);
        t[l + 1] = _mm256_unpackhi_epi32(r[l], r[l + 1]);
      }
      for (u32 l = 0; l < 8; l += 4) {
        u[l] = _mm256_unpacklo_epi64(t[l], t[l + 2]);
        u[l + 1] = _mm256_unpackhi_epi64(t[l], t[l + 2]);
        u[l + 2] = _mm256_unpacklo_epi64(t[l + 1], t[l + 3]);
        u[l + 3] = _mm256_unpackhi_epi64(t[l + 1], t[l + 3]);
      }
      // u[j] (j < 4) holds word j of lanes 0-3 in its low half and word 4 + j in its high half;
      // u[4 + j] the same of lanes 4-7.
      for (u32 j = 0; j < 4; ++j) {
        w[8 * q + j] = _mm256_permute2x128_si256(u[j], u[4 + j], 0x20);
        w[8 * q + 4 + j] = _mm256_permute2x128_si256(u[j], u[4 + j], 0x31);
      }
    }
  }
  MD5_OP("avx2") V Get(const u32* v) { return _mm256_loadu_si256((const V*)v); }
  MD5_OP("avx2") void Put(V a, u32* v) { _mm256_storeu_si256((V*)v, a); }
  // Back to clean upper halves (the compiler adds no VZEROUPPER in target functions here).
  MD5_OP("avx2") void End() { _mm256_zeroupper(); }
};
#undef MD5_OP

#define MD5_METHOD CompressSse2
#define MD5_ATTR __attribute__((target("sse2"))) inline
#define MD5_OPS Sse2Ops
#include "md5_compress.inc"
#define MD5_METHOD CompressAvx2
#define MD5_ATTR __attribute__((target("avx2"))) inline
#define MD5_OPS Avx2Ops
#include "md5_compress.inc"

// `blocks` 64-byte blocks of each of Ops::kLanes streams, one block of every lane a step.
#define MD5_LANES_RUN(Name, Set, Ops, Compress)                                               \
  __attribute__((target(Set))) inline void Name(Md5* const* s, const u8* const* p,           \
                                                size_type blocks) {                          \
    typedef Ops::V V;                                                                        \
    u32 h[4][Ops::kLanes];                                                                   \
    for (u32 l = 0; l < Ops::kLanes; ++l)                                                    \
      for (u32 k = 0; k < 4; ++k) h[k][l] = s[l]->h[k];                                      \
    V v[4];                                                                                  \
    for (u32 k = 0; k < 4; ++k) v[k] = Ops::Get(h[k]);                                       \
    for (size_type b = 0; b < blocks; ++b) {                                                 \
      V w[16];                                                                               \
      Ops::Load(p, 64 * b, w);                                                               \
      Compress(v, w);                                                                        \
    }                                                                                        \
    for (u32 k = 0; k < 4; ++k) Ops::Put(v[k], h[k]);                                        \
    for (u32 l = 0; l < Ops::kLanes; ++l)                                                    \
      for (u32 k = 0; k < 4; ++k) s[l]->h[k] = h[k][l];                                      \
    Ops::End();                                                                              \
  }
MD5_LANES_RUN(RunSse2, "sse2", Sse2Ops, CompressSse2)
MD5_LANES_RUN(RunAvx2, "avx2", Avx2Ops, CompressAvx2)
#undef MD5_LANES_RUN
#endif

// Several streams fed the same number of bytes at a time: Update(streams, data, count, size)
// adds data[i][0..size) to streams[i] for every i < count. The whole blocks of the streams at a
// block boundary are hashed 8 (AVX2) or 4 (SSE2) lanes at once, everything else one stream at
// a time. When the stream count is not a multiple of the lanes, the work is wrapped around the
// lanes (McNaughton's schedule): with m streams of B blocks each lane takes T = mB / L blocks of
// consecutive streams, a stream cut between two lanes being hashed first on the later lane
// (its first blocks, from the start of the run) and then on the earlier one (the rest, at the
// end of the run); T >= B keeps the two pieces apart in time. 11 streams then cost 11 / 8 of
// a full run instead of a full run and three plain streams.
class Md5Lanes {
 public:
  void Init() {
#if MD5_HAVE_LANES
    unsigned a, b, c, d;
    __cpuid(1, a, b, c, d);
    sse2_ = (d & bit_SSE2) != 0;
    avx2_ = cpu::HasAvx2(c);
#endif
  }
  // For tests and benchmarks: at most `lanes` streams at once (1: the plain method).
  void Limit(u32 lanes) {
#if MD5_HAVE_LANES
    if (lanes < 8) avx2_ = false;
    if (lanes < 4) sse2_ = false;
#else
    (void)lanes;
#endif
  }
  u32 Lanes() const {
#if MD5_HAVE_LANES
    return avx2_ ? 8 : sse2_ ? 4 : 1;
#else
    return 1;
#endif
  }

  void Update(Md5* const* streams, const void* const* data, u32 count, size_type size) const {
    u32 m = 0;
#if MD5_HAVE_LANES
    const u32 lanes = Lanes();
    const size_type blocks = size / 64;
    // The lanes take the streams when all are at a block boundary (as a split's parts are, fed
    // whole windows); fewer than 4 go faster one by one than in a run of 8 or 4 lanes.
    if (lanes > 1 && blocks > 0 && count >= 4) {
      m = count;
      for (u32 k = 0; k < count; ++k)
        if (!streams[k]->Aligned()) m = 0;
      if (m) Wrap(streams, (const u8* const*)data, m, blocks, lanes);
      for (u32 k = 0; k < m; ++k) {
        streams[k]->bytes += blocks * 64;
        streams[k]->Update((const u8*)data[k] + blocks * 64, size - blocks * 64);
      }
    }
#endif
    for (u32 k = m; k < count; ++k) streams[k]->Update(data[k], size);
  }

 private:
#if MD5_HAVE_LANES
  // Blocks [0, blocks) of m >= 4 aligned streams in runs of `lanes` lanes (the schedule above);
  // the states' byte counts are left to the caller.
  void Wrap(Md5* const* streams, const u8* const* data, u32 m, size_type blocks,
            u32 lanes) const {
    const size_type B = blocks;
    const size_type total = (size_type)m * B;
    // Every lane's share of the walk over the streams' blocks, [begin, end); fewer streams than
    // lanes: one a lane.
    size_type T = m < lanes ? B : (total + lanes - 1) / lanes;
    size_type at[8], end[8], first[8];
    for (u32 l = 0; l < lanes; ++l) {
      at[l] = (size_type)l * T < total ? (size_type)l * T : total;
      end[l] = at[l] + T < total ? at[l] + T : total;
      first[l] = at[l];
    }
    Md5 idle;
    idle.Init();
    for (;;) {
      Md5* group[8];
      const u8* from[8];
      size_type run = 0;
      bool any = false;
      for (u32 l = 0; l < lanes; ++l) {
        if (at[l] == end[l]) {
          group[l] = &idle;
          from[l] = data[0];
          continue;
        }
        size_type i = at[l] / B, w = at[l] % B;
        size_type stop = (i + 1) * B < end[l] ? (i + 1) * B : end[l];
        size_type offset = w;
        // Cut with the lane before: this lane hashes the stream's first blocks.
        if (first[l] % B && i == first[l] / B) offset = w - first[l] % B;
        // Cut with the lane after: this lane hashes the stream's last end - iB blocks.
        else if (stop == end[l] && end[l] % B && end[l] < total) offset = B - (end[l] - i * B) + w;
        group[l] = streams[i];
        from[l] = data[i] + 64 * offset;
        size_type left = stop - at[l];
        if (!any || left < run) run = left;
        any = true;
      }
      if (!any) break;
      if (lanes == 8) RunAvx2(group, from, run);
      else RunSse2(group, from, run);
      for (u32 l = 0; l < lanes; ++l)
        if (at[l] != end[l]) at[l] += run;
    }
  }

  bool sse2_ = false;
  bool avx2_ = false;
#endif
};

}  // namespace md5
