// PAR 2.0's recovery code, as every PAR2 tool computes and reads it, over the field of
// recovery_code.h (the same polynomial 0x1100B and generator 2, on little-endian 16-bit words).
//
// The input slices are numbered in the order of the files in the main packet, then of the
// slices within each file (the last slice of a file zero-padded to the slice size). Slice i has
// the constant c_i = 2^l_i, l_i the i-th positive integer that shares no factor with 65,535
// (= 3 * 5 * 17 * 257): 1, 2, 4, 7, 8, 11, ...; so there are at most 32,768 input slices. The
// recovery slice of exponent e is the sum over i of c_i^e * slice_i.
//
// How a split is cut into slices (Shape): one slice per part, so that a lost part is one lost
// slice; parts longer than kMaxSliceBytes are cut into k slices each, and each of the r
// recovery volumes then holds k recovery slices: volume j those of exponents j*k .. j*k + k-1.
//
// Which losses can be solved. Losing a set of parts and keeping a set of volumes leaves the
// matrix M[a][b] = c_b^(e_a) over the kept exponents e_a and the lost slices' constants c_b. When
// the kept exponents are consecutive (e, e+1, ..., e+m-1), M is a Vandermonde matrix times the
// diagonal of c_b^e: invertible, since the constants differ. So with k = 1 and r <= 3 every
// loss of any r of the n + r files is solved: the kept volumes of a loss of m parts are m of the
// exponents 0..r-1, consecutive except {0, 2} of r = 3, whose determinant c_1^2 + c_2^2 =
// (c_1 + c_2)^2 is not 0 either. With k >= 2 and r <= 2 the kept volumes are consecutive too.
// The other cases are generalized Vandermonde matrices that can be singular: with k = 1, r = 4
// and exponents 0-3, keeping the volumes {0, 1, 3} of three lost parts fails where c_1 + c_2 +
// c_3 = 0, which first happens among the first 238 constants. No choice of four exponents holds
// for every set: two of any four differ by a multiple of 3, and for those two volumes and two
// lost slices with l_1 - l_2 = 21,845 (65,535 / 3) the determinant is 0. So the recovery count
// of a set is capped where "any r" holds (GuaranteedVolumes), found by the exhaustive check in
// the tests for the limits below.
//
// Freestanding: no C runtime, no Windows headers, no allocation. Only Shape::Set divides 64-bit
// numbers (a 32-bit program without the runtime would need a division routine for it).
#pragma once

#include "recovery_code.h"

namespace par2 {

using recovery::size_type;
using recovery::u16;
using recovery::u32;
using recovery::u64;
using recovery::u8;

const u32 kMaxSlices = 32768;
// Slices are at most 1 GiB: MultiPar refuses slices over 2 GiB - 4 bytes, and par2cmdline holds
// about two slices in memory to verify.
const u64 kMaxSliceBytes = (u64)1 << 30;
// Parts up to 4 GiB keep their recovery volumes (the largest FAT32 file, 4 GiB - 1, is 4 slices).
const u32 kMaxSlicesPerPart = 4;
const u32 kMaxVolumes = recovery::kMaxRecoveryParts;
// The most slices a loss can cost: the solver's matrix is at most this square.
const u32 kMaxLostSlices = kMaxVolumes * kMaxSlicesPerPart;

// The exponent of the constant after l_i = l: the next integer prime to 65,535 (NextLog(0) = 1,
// the first slice's).
inline u32 NextLog(u32 l) {
  do ++l;
  while (l % 3 == 0 || l % 5 == 0 || l % 17 == 0 || l % 257 == 0);
  return l;
}

// The coefficient c^e of the input slice whose constant is 2^log in the recovery slice of
// exponent e: 2^(log * e mod 65,535).
inline u16 Coefficient(const recovery::Code& code, u32 log, u32 exponent) {
  return code.Power(log * (exponent % recovery::kFieldOrder) % recovery::kFieldOrder);
}

// The slices of a split: n parts of partSize bytes but the last (lastSize, 1..partSize), and r
// recovery volumes.
struct Shape {
  u32 parts;
  u32 volumes;
  u32 slicesPerPart;  // k
  u64 partSize;
  u64 lastSize;
  u64 sliceSize;  // a multiple of 4

  // maxSlice: kMaxSliceBytes (tests cut small parts into several slices with less).
  void Set(u32 n, u64 size, u64 last, u32 r, u64 maxSlice = kMaxSliceBytes) {
    parts = n;
    volumes = r;
    partSize = size;
    lastSize = last;
    slicesPerPart = 1;
    while ((u64)slicesPerPart * maxSlice < size) ++slicesPerPart;
    // The shortest slices that cut a part into k: ceil(size / k), rounded up to 4.
    u64 slice = size / slicesPerPart;
    if (slice * slicesPerPart < size) ++slice;
    sliceSize = (slice + 3) & ~(u64)3;
    if (sliceSize == 0) sliceSize = 4;
  }
  u64 PartLength(u32 part) const { return part + 1 == parts ? lastSize : partSize; }
  // Slices of a part: its length over the slice size, rounded up (0 for an empty file).
  u32 Slices(u32 part) const {
    u64 length = PartLength(part);
    u32 s = 0;
    while ((u64)s * sliceSize < length) ++s;
    return s;
  }
  u32 TotalSlices() const {
    return parts ? (parts - 1) * slicesPerPart + Slices(parts - 1) : 0;
  }
  // The exponent of recovery slice t (0..k-1) of volume j (0..r-1).
  u32 Exponent(u32 volume, u32 t) const { return volume * slicesPerPart + t; }
};

// The most recovery volumes, at most `wanted`, from which any r of the set's n + r files lost
// or damaged are rebuilt (the reasons: see the top of this file); 0 when PAR 2.0 cannot hold the
// set (more than kMaxSlices slices, or parts over kMaxSlicesPerPart slices).
u32 GuaranteedVolumes(const Shape& shape, u32 wanted);

// The largest part counts that the exhaustive check in the tests found solvable for every loss
// of r files, by slices per part (index k - 1), for r = 3 and r = 4 (beyond: fewer volumes).
// With several slices a part, r = 4 first fails at 65 parts (k = 2), 75 (k = 3) and 65
// (k = 4), and sooner for k = 3 and 4 when the short last part shifts the constants of the parts
// after it: r = 4 is kept for k = 2 only. r = 3 was found solvable up to 300 parts for k = 2..4;
// it is offered up to 100 (files over 100 GiB then get r = 2), the range the tests check.
const u32 kLimitR3[kMaxSlicesPerPart] = {kMaxSlices, 100, 100, 100};
const u32 kLimitR4[kMaxSlicesPerPart] = {237, 64, 0, 0};

inline u32 GuaranteedVolumes(const Shape& shape, u32 wanted) {
  u32 k = shape.slicesPerPart;
  if (k > kMaxSlicesPerPart || shape.TotalSlices() > kMaxSlices) return 0;
  u32 r = wanted < kMaxVolumes ? wanted : kMaxVolumes;
  if (r == 4 && shape.parts > kLimitR4[k - 1]) r = 3;
  if (r == 3 && shape.parts > kLimitR3[k - 1]) r = 2;
  return r;
}

// The constant exponents of the set's slices in the main packet's order: order[0..n) lists the
// parts in that order (their file IDs ascending); firstLog[p] := the exponent of part p's first
// slice (its slice t has the t-th next one, NextLog applied t times).
inline void FirstLogs(const Shape& shape, const u32* order, u32* firstLog) {
  u32 l = 0;
  for (u32 i = 0; i < shape.parts; ++i) {
    u32 p = order[i];
    firstLog[p] = NextLog(l);
    for (u32 t = shape.Slices(p); t; --t) l = NextLog(l);
  }
}

// out[j * k + t][0..size) += the input slice's share of recovery slice t of volume j, for every
// recovery slice of the set: `data` is a range of the input slice whose constant is 2^log, at
// the same slice offsets as out (size even, or the slice's odd end: out then takes size + 1).
inline void AddSlice(const recovery::Code& code, const Shape& shape, u32 log, const void* data,
                     size_type size, u8* const* out) {
  const u32 total = shape.volumes * shape.slicesPerPart;
  for (u32 a0 = 0; a0 < total; a0 += recovery::kMaxRecoveryParts) {
    u32 n = total - a0 < recovery::kMaxRecoveryParts ? total - a0 : recovery::kMaxRecoveryParts;
    u16 coef[recovery::kMaxRecoveryParts];
    for (u32 a = 0; a < n; ++a)
      coef[a] = Coefficient(code, log, shape.Exponent((a0 + a) / shape.slicesPerPart,
                                                      (a0 + a) % shape.slicesPerPart));
    code.MulAdd(coef, n, data, size, out + a0);
  }
}

// Solves M * lost = syndromes for the lost slices, M[a][b] the coefficient of lost slice b in
// kept recovery slice a, by Gauss-Jordan elimination with row exchanges (PAR2's matrix, unlike
// a Cauchy matrix, can have a zero pivot where it is invertible). More recovery slices than lost
// ones may be offered: the elimination picks as many of them as there are lost slices (the last
// part's fewer slices leave some over), and only those are read (Row).
class Solver {
 public:
  // logs[b] (b < lost): the constant exponent of lost slice b; exponents[a] (a < offered): the
  // kept recovery slices'. False when they cannot solve the loss (fewer, or M singular).
  bool Plan(const recovery::Code& code, const u32* logs, u32 lost, const u32* exponents,
            u32 offered) {
    if (lost > offered || offered > kMaxLostSlices) return false;
    count_ = lost;
    // [M | I] with a row per offered slice; row[i] follows where each row went.
    u16 a[kMaxLostSlices][kMaxLostSlices * 2];
    u32 row[kMaxLostSlices];
    for (u32 i = 0; i < offered; ++i) {
      row[i] = i;
      for (u32 j = 0; j < lost; ++j) a[i][j] = Coefficient(code, logs[j], exponents[i]);
      for (u32 j = 0; j < offered; ++j) a[i][lost + j] = i == j;
    }
    const u32 width = lost + offered;
    for (u32 k = 0; k < lost; ++k) {
      u32 p = k;
      while (p < offered && a[p][k] == 0) ++p;
      if (p == offered) return false;
      for (u32 j = 0; j < width; ++j) {
        u16 t = a[k][j];
        a[k][j] = a[p][j];
        a[p][j] = t;
      }
      u32 t = row[k];
      row[k] = row[p];
      row[p] = t;
      u32 inv = code.Div(1, a[k][k]);
      for (u32 j = 0; j < width; ++j) a[k][j] = code.Mul(a[k][j], inv);
      for (u32 i = 0; i < offered; ++i) {
        u32 f = a[i][k];
        if (i == k || f == 0) continue;
        for (u32 j = 0; j < width; ++j) a[i][j] ^= code.Mul(f, a[k][j]);
      }
    }
    // Pivot rows are changed only by pivot rows, so their solution reads only the chosen ones.
    for (u32 i = 0; i < lost; ++i) {
      used_[i] = row[i];
      for (u32 j = 0; j < lost; ++j) inverse_[i][j] = a[i][lost + row[j]];
    }
    return true;
  }

  // The offered recovery slice whose syndrome Solve takes as its i-th (i < Count()).
  u32 Row(u32 i) const { return used_[i]; }
  u32 Count() const { return count_; }

  // lost[b][0..size) := the bytes of lost slice b from the syndromes of the chosen recovery
  // slices (syndromes[i] that of Row(i)), four lost slices a pass; size even.
  void Solve(const recovery::Code& code, u8* const* syndromes, size_type size,
             u8* const* lost) const {
    for (u32 b = 0; b < count_; ++b)
      for (size_type i = 0; i < size; ++i) lost[b][i] = 0;
    for (u32 b0 = 0; b0 < count_; b0 += recovery::kMaxRecoveryParts) {
      u32 n = count_ - b0 < recovery::kMaxRecoveryParts ? count_ - b0
                                                        : recovery::kMaxRecoveryParts;
      for (u32 i = 0; i < count_; ++i) {
        u16 coef[recovery::kMaxRecoveryParts];
        for (u32 b = 0; b < n; ++b) coef[b] = inverse_[b0 + b][i];
        code.MulAdd(coef, n, syndromes[i], size, lost + b0);
      }
    }
  }

 private:
  u32 count_;
  u32 used_[kMaxLostSlices];
  u16 inverse_[kMaxLostSlices][kMaxLostSlices];
};

}  // namespace par2
