// Recovery parts: r = 1..4 extra files written beside the data parts, from which any r missing
// or damaged files of the set (data parts or recovery parts, in any mix) are rebuilt.
//
// The code. Symbols are elements of GF(2^16) (polynomial x^16 + x^12 + x^3 + x + 1, 2 is a
// generator), two bytes each, little-endian: bytes 2s and 2s+1 of a part are its symbol s; an
// odd last byte is the low byte of a symbol whose high byte is 0. With data columns D_c, symbol s
// of recovery part j (j = 0..r-1) is
//     R_j[s] = sum over c of C(j, c) * D_c[s],   C(j, c) = y_c / (x_j + y_c),  x_j = j, y_c = c + 4
// (sums are XOR). 1 / (x_j + y_c) is a Cauchy matrix, whose every square submatrix is
// invertible; multiplying column c by y_c = x_0 + y_c keeps that, so any e <= r lost columns are
// solved from any e intact recovery parts. Row 0 is all ones: recovery part 0 is the XOR of the
// data parts, so r = 1 is plain parity, one lost data part is rebuilt by XOR alone while recovery
// part 0 is intact, and the parts of a smaller r are the first parts of a larger one.
// The x and y values must all differ, so there are at most kMaxColumns = 65,536 - 4 columns.
//
// Why GF(2^16): a code that survives the loss of any r of its files with recovery files as long
// as one part needs a field at least as large as the part count (r >= 2). The splitter writes
// up to millions of parts (the package's part list holds up to 64 MiB of names); GF(2^8) would
// stop at 252, GF(2^16) covers every realistic set (65,532 parts of 1 MiB are 64 GiB). Above
// 65,532 parts (each part then tiny beside the whole), parts are dealt to the columns in rounds:
// part i is column i mod 65,532 of round i / 65,532, and round t occupies the recovery offsets
// from t * stride on (stride = the part size rounded up to even). The columns of different rounds
// never share a recovery offset, and a part lies in one column, so any r lost files still cost
// every stripe at most r symbols; the recovery parts are then as long as the rounds together.
//
// Layout (stripes). A stripe is one symbol offset: recovery symbol s of round t combines symbol
// s of every data part of round t. The recovery parts are as long as the longest part (rounded
// up to even bytes: the last symbol of an odd-length part has two bytes of recovery). The bytes
// of any range of recovery offsets depend only on the same range of every part, so both the
// encoder and the decoder work on a window of offsets at a time in the caller's buffers
// (RecoveryWindow): the split job copies, window after window, every part's bytes at the window's
// offsets from the source and adds them on the way, so each source byte is read once; the joiner
// rebuilds a lost part window by window from the same range of the others. Memory is r windows
// whatever the part size (r * W <= 64 MiB), and every file is read in long sequential runs.
// No layout lets the recovery parts be written once, in order, while the source streams by in
// order: the last part changes every byte of them. Keeping the sums in the recovery files instead
// would read and write r bytes of them for every byte of every part.
//
// Freestanding: no C runtime, no Windows headers, no allocation, no exceptions; the caller owns
// every buffer. The tables (256 KiB) are built by Init in the caller's zero-initialised storage:
//   static recovery::Code g_code;   // zero-initialised storage
//   g_code.Init();                  // once
#pragma once

// RECOVERY_SCALAR_ONLY leaves out the vector methods; RECOVERY_COMPACT (the joiner: every byte
// of its code travels in every package) keeps SSSE3 and leaves out the AVX2 method and the
// portable method's table.
#if defined(__x86_64__) || defined(__i386__)
#if !defined(RECOVERY_SCALAR_ONLY)
#define RECOVERY_HAVE_SSSE3 1
#include <cpuid.h>
#include <tmmintrin.h>
#if !defined(RECOVERY_COMPACT)
#define RECOVERY_HAVE_AVX2 1
#include <immintrin.h>

#include "cpu_features.h"
#endif
#endif
#endif

namespace recovery {

typedef unsigned char u8;
typedef unsigned short u16;
typedef unsigned int u32;
typedef unsigned long long u64;
typedef __SIZE_TYPE__ size_type;

const u32 kMaxRecoveryParts = 4;
const u32 kFieldSize = 65536;
const u32 kFieldOrder = 65535;  // nonzero elements
const u32 kPolynomial = 0x1100B;
const u32 kMaxColumns = kFieldSize - kMaxRecoveryParts;

// File names of the recovery parts: the file's name with its extension changed to ".rec1" ...
// ".rec4" (movie.avi -> movie.rec1), beside movie.000, movie.001, ... The part-name rule only
// makes extensions of three or more digits. Other splitters number .001 after the whole name
// (movie.avi.001), .aa/.ab or .000 (split), .r00 / .part1.rar / .z01 / .7z.001 (archivers'
// volumes); parity tools use .par, .p01 (PAR 1), .par2 / .vol0+1.par2 (PAR 2), .rev (RAR's
// recovery volumes), .ecc. No digits alone, no "r" followed by digits alone, no "+": nothing
// these tools or a batch "copy /b a+b" line would read as their own.
const char kRecoveryExtension[] = ".rec";

// Writes the extension of recovery part `row` (0-based) into out (6 bytes: ".rec1" and a zero).
inline void RecoveryExtension(u32 row, char out[6]) {
  for (int i = 0; i < 4; ++i) out[i] = kRecoveryExtension[i];
  out[4] = (char)('1' + row);
  out[5] = 0;
}

#if RECOVERY_HAVE_SSSE3
// The operations of Code's vector method (recovery_vector.inc) at one width, each in its
// instruction set and always inlined into the method of that set. Those the two widths name
// alike (_mm_xor_si128, _mm256_xor_si256, ...) are written once, from the names' prefix P and
// suffix S.
#define RECOVERY_OP(set) __attribute__((target(set), always_inline)) static inline
#define RECOVERY_SHARED_OPS(set, P, S)                                                     \
  RECOVERY_OP(set) V Load(const u8* p) { return P##_loadu_##S((const V*)p); }              \
  RECOVERY_OP(set) void Store(u8* p, V v) { P##_storeu_##S((V*)p, v); }                    \
  RECOVERY_OP(set) V Shuffle(V table, V index) { return P##_shuffle_epi8(table, index); } \
  RECOVERY_OP(set) V Xor(V a, V b) { return P##_xor_##S(a, b); }                           \
  RECOVERY_OP(set) V And(V a, V b) { return P##_and_##S(a, b); }                           \
  RECOVERY_OP(set) V Shift4(V a) { return P##_srli_epi16(a, 4); }                          \
  RECOVERY_OP(set) V UnpackLo64(V a, V b) { return P##_unpacklo_epi64(a, b); }             \
  RECOVERY_OP(set) V UnpackHi64(V a, V b) { return P##_unpackhi_epi64(a, b); }             \
  RECOVERY_OP(set) V UnpackLo8(V a, V b) { return P##_unpacklo_epi8(a, b); }               \
  RECOVERY_OP(set) V UnpackHi8(V a, V b) { return P##_unpackhi_epi8(a, b); }
struct Sse128 {
  typedef __m128i V;
  static const size_type kBytes = 16;
  // Gathers the low bytes of 8 symbols, then their high bytes; the nibble mask.
  RECOVERY_OP("ssse3") __m128i Split() {
    return _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
  }
  RECOVERY_OP("ssse3") __m128i Low4() { return _mm_set1_epi8(0x0F); }
  RECOVERY_OP("ssse3") V Broadcast(__m128i h) { return h; }
  RECOVERY_SHARED_OPS("ssse3", _mm, si128)
  RECOVERY_OP("ssse3") void End() {}
};
#if RECOVERY_HAVE_AVX2
struct Avx256 {
  typedef __m256i V;
  static const size_type kBytes = 32;
  RECOVERY_OP("avx2") __m128i Split() { return Sse128::Split(); }
  RECOVERY_OP("avx2") __m128i Low4() { return Sse128::Low4(); }
  RECOVERY_OP("avx2") V Broadcast(__m128i h) { return _mm256_broadcastsi128_si256(h); }
  RECOVERY_SHARED_OPS("avx2", _mm256, si256)
  // The upper halves of the vector registers back to zero (the compiler adds no VZEROUPPER
  // here): left in use, they slow every SSE instruction after (the CRC-32, the system's
  // copies) and make each system call save 256-bit state; a split with r = 1 took 1.25 x as
  // long without it.
  RECOVERY_OP("avx2") void End() { _mm256_zeroupper(); }
};
#endif
#undef RECOVERY_SHARED_OPS
#undef RECOVERY_OP
#endif

class Code {
 public:
  // Builds the tables and asks the processor for SSSE3. Call once before anything else.
  void Init() {
    u32 x = 1;
    for (u32 i = 0; i < kFieldOrder; ++i) {
      exp_[i] = (u16)x;
      log_[x] = (u16)i;
      x <<= 1;
      if (x & kFieldSize) x ^= kPolynomial;
    }
#if RECOVERY_HAVE_SSSE3
    unsigned a, b, c, d;
    __cpuid(1, a, b, c, d);
    ssse3_ = (c & bit_SSSE3) != 0;
#if RECOVERY_HAVE_AVX2
    avx2_ = cpu::HasAvx2(c);
#endif
#endif
  }

  // a * b. Out of line: it is used only to build tables and matrices, and the joiner's size
  // counts every copy.
  __attribute__((noinline)) u16 Mul(u32 a, u32 b) const {
    if (a == 0 || b == 0) return 0;
    return Exp((u32)log_[a] + log_[b]);
  }

  // a / b, b != 0.
  __attribute__((noinline)) u16 Div(u32 a, u32 b) const {
    if (a == 0) return 0;
    return Exp((u32)log_[a] + kFieldOrder - log_[b]);
  }

  // 2 to the power e, any e (the constants of PAR 2.0's code are such powers).
  u16 Power(u32 e) const { return exp_[e % kFieldOrder]; }

  // The coefficient of data column c in recovery part `row`.
  u16 Coefficient(u32 row, u32 column) const {
    u32 y = column + kMaxRecoveryParts;
    return Div(y, row ^ y);
  }

  // out[a][0..size) += coef[a] * data[0..size) for a < count (count <= kMaxRecoveryParts).
  // Symbols are counted from data; an odd size ends in a one-byte symbol whose product has two
  // bytes, so every out[a] then holds size + 1 bytes.
  void MulAdd(const u16* coef, u32 count, const void* data, size_type size, u8* const* out) const {
    const u8* p = (const u8*)data;
    size_type done = 0;
#if RECOVERY_HAVE_AVX2
    if (avx2_ && size >= 64) done = MulAddAvx2(coef, count, p, size & ~(size_type)63, out);
#endif
#if RECOVERY_HAVE_SSSE3
    if (ssse3_ && size - done >= 32) {
      u8* rest[kMaxRecoveryParts];
      for (u32 a = 0; a < count; ++a) rest[a] = out[a] + done;
      done += MulAddSsse3(coef, count, p + done, (size - done) & ~(size_type)31, rest);
    }
#endif
    for (u32 a = 0; a < count; ++a) MulAddScalar(coef[a], p + done, size - done, out[a] + done);
  }

  bool HasSsse3() const {
#if RECOVERY_HAVE_SSSE3
    return ssse3_;
#else
    return false;
#endif
  }
  bool HasAvx2() const {
#if RECOVERY_HAVE_AVX2
    return avx2_;
#else
    return false;
#endif
  }
  // For tests and benchmarks: leave out the AVX2 method, or both vector methods, from now on.
  void DisableAvx2() {
#if RECOVERY_HAVE_AVX2
    avx2_ = false;
#endif
  }
  void DisableSsse3() {
    DisableAvx2();
#if RECOVERY_HAVE_SSSE3
    ssse3_ = false;
#endif
  }

 private:
  // 2 to the power e, 0 <= e < 2 * kFieldOrder.
  u16 Exp(u32 e) const { return exp_[e >= kFieldOrder ? e - kFieldOrder : e]; }

  void MulAddScalar(u32 c, const u8* p, size_type size, u8* o) const {
    if (c == 0) return;
    u32 lc = log_[c];
    size_type i = 0;
    // Plain parity: eight bytes a step (unaligned loads and stores are plain moves on x86); the
    // last bytes as products by 1 below.
    if (c == 1) {
      for (; i + 8 <= size; i += 8) {
        u64 a, b;
        __builtin_memcpy(&a, o + i, 8);
        __builtin_memcpy(&b, p + i, 8);
        a ^= b;
        __builtin_memcpy(o + i, &a, 8);
      }
    }
#if !defined(RECOVERY_COMPACT)
    // Long runs: the products of c with every low byte and every high byte (1 KiB, in the first
    // level cache), two look-ups a symbol instead of the logarithm's three and a branch.
    if (size - i >= 2048) {
      u16 t[2][256];
      for (u32 v = 0; v < 256; ++v) {
        t[0][v] = v ? Exp(log_[v] + lc) : 0;
        t[1][v] = v ? Exp(log_[v << 8] + lc) : 0;
      }
      for (; i + 2 <= size; i += 2) {
        u32 v = t[0][p[i]] ^ t[1][p[i + 1]];
        o[i] ^= (u8)v;
        o[i + 1] ^= (u8)(v >> 8);
      }
    }
#endif
    for (; i < size; i += 2) {
      u32 s = p[i];
      if (i + 1 < size) s |= (u32)p[i + 1] << 8;
      if (s == 0) continue;
      u32 v = Exp(log_[s] + lc);
      o[i] ^= (u8)v;
      o[i + 1] ^= (u8)(v >> 8);
    }
  }

#if RECOVERY_HAVE_SSSE3
  // Multiplication by c as four table look-ups, one per nibble of the symbol (it is linear over
  // GF(2)): t[2n] and t[2n+1] hold the low and the high bytes of c * (v << 4n) for v = 0..15.
  __attribute__((target("ssse3"))) void NibbleTables(u32 c, __m128i t[8]) const {
    u8 bytes[8][16];
    for (u32 n = 0; n < 4; ++n)
      for (u32 v = 0; v < 16; ++v) {
        u32 m = Mul(c, v << (4 * n));
        bytes[2 * n][v] = (u8)m;
        bytes[2 * n + 1][v] = (u8)(m >> 8);
      }
    for (u32 i = 0; i < 8; ++i) t[i] = _mm_loadu_si128((const __m128i*)bytes[i]);
  }

  // The vector method (recovery_vector.inc), once for each instruction set: 32 bytes (16
  // symbols) a step with SSSE3, 64 bytes with AVX2, the tables repeated in both 128-bit halves.
  // size is a multiple of the step; returns it.
#define RECOVERY_VECTOR_METHOD MulAddSsse3
#define RECOVERY_VECTOR_SET "ssse3"
#define RECOVERY_VECTOR_OPS Sse128
#include "recovery_vector.inc"
#endif
#if RECOVERY_HAVE_AVX2
#define RECOVERY_VECTOR_METHOD MulAddAvx2
#define RECOVERY_VECTOR_SET "avx2"
#define RECOVERY_VECTOR_OPS Avx256
#include "recovery_vector.inc"
#endif

  u16 log_[kFieldSize];
  u16 exp_[kFieldSize];
#if RECOVERY_HAVE_SSSE3
  bool ssse3_;
#endif
#if RECOVERY_HAVE_AVX2
  bool avx2_;
#endif
};

// Where the parts of a split lie in the code: n data parts, every one partSize bytes but the
// last (lastSize, 0..partSize).
struct Layout {
  u32 parts;
  u32 columns;  // min(parts, kMaxColumns)
  u32 rounds;   // parts / columns rounded up: 1 up to kMaxColumns parts
  u64 partSize;
  u64 lastSize;
  u64 stride;        // recovery offsets per round: partSize rounded up to even
  u64 recoverySize;  // bytes of every recovery part

  void Set(u32 n, u64 size, u64 last) {
    parts = n;
    columns = n < kMaxColumns ? n : kMaxColumns;
    rounds = columns ? (n - 1) / columns + 1 : 0;
    partSize = size;
    lastSize = last;
    stride = (size + 1) & ~(u64)1;
    recoverySize = 0;
    if (n == 0) return;
    // The last round holds the last part and, unless it is alone, full parts before it.
    u64 longest = n - (rounds - 1) * columns >= 2 ? size : last;
    if (last > longest) longest = last;
    recoverySize = (rounds - 1) * stride + ((longest + 1) & ~(u64)1);
  }
  u64 PartLength(u32 part) const { return part + 1 == parts ? lastSize : partSize; }
  u32 Column(u32 part) const { return part % columns; }
  u32 Round(u32 part) const { return part / columns; }
  // The recovery offset of the part's first byte.
  u64 Base(u32 part) const { return (u64)Round(part) * stride; }
};

// A range of recovery offsets [start, start + size) held in the caller's buffers, one for each
// of `count` recovery parts (rows). Encoding: rows 0..r-1, buffers zeroed, every data part added;
// the buffers then hold the recovery parts' bytes of the range. Decoding: the rows chosen to
// solve with, every intact data part and those recovery parts added; the buffers then hold the
// syndromes that Solver turns into the lost parts' bytes. start and size are even.
class RecoveryWindow {
 public:
  void Set(u64 start, size_type size, const u32* rows, u32 count, u8* const* buffers) {
    start_ = start;
    size_ = size;
    count_ = count;
    for (u32 a = 0; a < count; ++a) {
      rows_[a] = rows[a];
      buffers_[a] = buffers[a];
    }
  }

  // Adds bytes [offset, offset + size) of data part `part` (offset even; the bytes outside the
  // window are skipped, so the whole part may be fed buffer by buffer).
  void AddPart(const Code& code, const Layout& layout, u32 part, u64 offset, const void* data,
               size_type size) const {
    u16 coef[kMaxRecoveryParts];
    u32 column = layout.Column(part);
    for (u32 a = 0; a < count_; ++a) coef[a] = code.Coefficient(rows_[a], column);
    Add(code, coef, count_, layout.Base(part) + offset, data, size, buffers_);
  }

  // Adds bytes [offset, offset + size) of recovery part `row` (offset even) to its buffer.
  void AddRecovery(const Code& code, u32 row, u64 offset, const void* data, size_type size) const {
    for (u32 a = 0; a < count_; ++a)
      if (rows_[a] == row) {
        const u16 one = 1;
        Add(code, &one, 1, offset, data, size, buffers_ + a);
      }
  }

 private:
  void Add(const Code& code, const u16* coef, u32 count, u64 at, const void* data,
           size_type size, u8* const* buffers) const {
    u64 end = at + size, windowEnd = start_ + size_;
    u64 lo = at > start_ ? at : start_;
    u64 hi = end < windowEnd ? end : windowEnd;
    if (lo >= hi) return;
    u8* out[kMaxRecoveryParts];
    for (u32 a = 0; a < count; ++a) out[a] = buffers[a] + (size_type)(lo - start_);
    code.MulAdd(coef, count, (const u8*)data + (size_type)(lo - at), (size_type)(hi - lo), out);
  }

  u64 start_;
  size_type size_;
  u32 count_;
  u32 rows_[kMaxRecoveryParts];
  u8* buffers_[kMaxRecoveryParts];
};

// Rebuilds e <= kMaxRecoveryParts lost columns of one round from the syndromes of e intact
// recovery parts (a RecoveryWindow over those rows, every intact data part of the round and the
// recovery parts added): syndromes = M * lost, M[a][b] = Coefficient(rows[a], lost[b]).
class Solver {
 public:
  // False when the columns or rows repeat or are out of range (M is then singular).
  bool Plan(const Code& code, const u32* lostColumns, const u32* rows, u32 count) {
    if (count > kMaxRecoveryParts) return false;
    count_ = count;
    u16 m[kMaxRecoveryParts][2 * kMaxRecoveryParts];
    for (u32 a = 0; a < count; ++a)
      for (u32 b = 0; b < count; ++b) {
        if (lostColumns[b] >= kMaxColumns || rows[a] >= kMaxRecoveryParts) return false;
        m[a][b] = code.Coefficient(rows[a], lostColumns[b]);
        m[a][count + b] = a == b;
      }
    // Gauss-Jordan elimination on [M | I], without exchanging rows: every pivot is a ratio of
    // two leading minors of M, square submatrices of the code's matrix, none of them singular
    // unless rows or columns repeat; a pivot of 0 means M is singular.
    for (u32 k = 0; k < count; ++k) {
      if (m[k][k] == 0) return false;
      u32 inv = code.Div(1, m[k][k]);
      for (u32 j = 0; j < 2 * count; ++j) m[k][j] = code.Mul(m[k][j], inv);
      for (u32 a = 0; a < count; ++a) {
        u32 f = m[a][k];
        if (a == k) continue;
        for (u32 j = 0; j < 2 * count; ++j) m[a][j] ^= code.Mul(f, m[k][j]);
      }
    }
    for (u32 a = 0; a < count; ++a)
      for (u32 b = 0; b < count; ++b) inverse_[a][b] = m[a][count + b];
    return true;
  }

  // lost[b][0..size) := the bytes of lost column b, from syndromes[a][0..size) (size even).
  void Solve(const Code& code, u8* const* syndromes, size_type size, u8* const* lost) const {
    for (u32 b = 0; b < count_; ++b)
      for (size_type i = 0; i < size; ++i) lost[b][i] = 0;
    for (u32 a = 0; a < count_; ++a) {
      u16 coef[kMaxRecoveryParts];
      for (u32 b = 0; b < count_; ++b) coef[b] = inverse_[b][a];
      code.MulAdd(coef, count_, syndromes[a], size, lost);
    }
  }

 private:
  u32 count_;
  u16 inverse_[kMaxRecoveryParts][kMaxRecoveryParts];
};

}  // namespace recovery
