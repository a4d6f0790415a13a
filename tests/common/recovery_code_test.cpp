// The recovery code (common/recovery_code.h): the field against shift-and-add arithmetic, the
// vector method against the portable one, the streaming encoder against a plainly written
// reference, and rebuilding after every pattern of up to r lost files for small sets, random
// patterns for larger ones, more than 255 parts, and more parts than the field has columns.
// Native, under sanitizers, and in the Windows build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "recovery_code.h"
#include "tests/common/random_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Built once, in zero-initialised storage as in the programs (the tables are 256 KiB).
recovery::Code& SharedCode() {
  static recovery::Code* code = [] {
    static recovery::Code c;
    c.Init();
    return &c;
  }();
  return *code;
}

// Instances that leave out the AVX2 method, and both vector methods.
const recovery::Code& Ssse3Code() {
  static recovery::Code* code = [] {
    static recovery::Code c;
    c.Init();
    c.DisableAvx2();
    return &c;
  }();
  return *code;
}

const recovery::Code& ScalarCode() {
  static recovery::Code* code = [] {
    static recovery::Code c;
    c.Init();
    c.DisableSsse3();
    return &c;
  }();
  return *code;
}

// ---- Reference arithmetic, straight from the definitions: no tables. ----

uint32_t RefMul(uint32_t a, uint32_t b) {
  uint32_t r = 0;
  for (int i = 15; i >= 0; --i) {
    r <<= 1;
    if (r & 0x10000) r ^= 0x1100B;
    if (b & (1u << i)) r ^= a;
  }
  return r;
}

uint32_t RefInverse(uint32_t a) {  // a^(2^16 - 2)
  uint32_t r = 1, base = a;
  for (uint32_t e = 65534; e; e >>= 1) {
    if (e & 1) r = RefMul(r, base);
    base = RefMul(base, base);
  }
  return r;
}

uint32_t RefCoefficient(uint32_t row, uint32_t column) {
  uint32_t y = column + 4;
  return RefMul(y, RefInverse(row ^ y));
}

struct Split {
  std::vector<Bytes> parts;
  recovery::Layout layout;
};

// n parts of partSize bytes, the last lastSize, random contents.
Split MakeSplit(uint32_t n, uint64_t partSize, uint64_t lastSize, uint32_t seed) {
  Split s;
  s.layout.Set(n, partSize, lastSize);
  for (uint32_t i = 0; i < n; ++i) {
    std::string b = RandomBytes(static_cast<size_t>(s.layout.PartLength(i)), seed * 7919 + i);
    s.parts.emplace_back(b.begin(), b.end());
  }
  return s;
}

// The recovery parts computed symbol by symbol from the definition.
std::vector<Bytes> ReferenceRecovery(const Split& s, uint32_t r) {
  const recovery::Layout& l = s.layout;
  std::vector<Bytes> rec(r, Bytes(static_cast<size_t>(l.recoverySize), 0));
  std::vector<std::vector<uint32_t>> coef(l.columns, std::vector<uint32_t>(r));
  for (uint32_t c = 0; c < l.columns; ++c)
    for (uint32_t j = 0; j < r; ++j) coef[c][j] = RefCoefficient(j, c);
  for (uint32_t i = 0; i < l.parts; ++i) {
    const Bytes& d = s.parts[i];
    const std::vector<uint32_t>& cf = coef[i % l.columns];
    size_t base = static_cast<size_t>((i / l.columns) * l.stride);
    for (size_t k = 0; k < d.size(); k += 2) {
      uint32_t sym = d[k] | (k + 1 < d.size() ? d[k + 1] << 8 : 0);
      for (uint32_t j = 0; j < r; ++j) {
        uint32_t v = RefMul(cf[j], sym);
        rec[j][base + k] ^= static_cast<uint8_t>(v);
        rec[j][base + k + 1] ^= static_cast<uint8_t>(v >> 8);
      }
    }
  }
  return rec;
}

// Feeds every byte of `part` to the window in pieces of random even lengths (the last piece may
// be odd), as the split job feeds its copy buffers.
void FeedPart(const recovery::RecoveryWindow& w, const recovery::Code& code,
              const recovery::Layout& l, uint32_t part, const Bytes& d, std::mt19937& rng) {
  size_t at = 0;
  while (at < d.size()) {
    size_t n = std::min<size_t>(d.size() - at, 2 * (rng() % 40) + 2);
    w.AddPart(code, l, part, at, d.data() + at, n);
    at += n;
  }
}

// The recovery parts through the streaming encoder, a window of `window` bytes at a time
// (0: one window over everything).
std::vector<Bytes> Encode(const recovery::Code& code, const Split& s, uint32_t r,
                          size_t window = 0, uint32_t seed = 1) {
  const recovery::Layout& l = s.layout;
  const size_t total = static_cast<size_t>(l.recoverySize);
  if (window == 0) window = std::max<size_t>(total, 2);
  std::vector<Bytes> rec(r, Bytes(total, 0));
  std::mt19937 rng(seed);
  const uint32_t rows[4] = {0, 1, 2, 3};
  for (size_t start = 0; start < total; start += window) {
    size_t size = std::min(window, total - start);
    std::vector<Bytes> buf(r, Bytes(size, 0));
    uint8_t* ptr[4];
    for (uint32_t j = 0; j < r; ++j) ptr[j] = buf[j].data();
    recovery::RecoveryWindow w;
    w.Set(start, size, rows, r, ptr);
    for (uint32_t i = 0; i < l.parts; ++i) FeedPart(w, code, l, i, s.parts[i], rng);
    for (uint32_t j = 0; j < r; ++j) std::copy(buf[j].begin(), buf[j].end(), rec[j].begin() + start);
  }
  return rec;
}

// Rebuilds the lost data parts (lostData, ascending) from the others and the intact recovery
// parts (recoveryLost[j] true when part j is gone), window by window within each round, as the
// joiner does. Returns false when some round has more lost parts than intact recovery parts.
bool Rebuild(const recovery::Code& code, const Split& s, const std::vector<Bytes>& rec,
             const std::vector<uint32_t>& lostData, const std::vector<bool>& recoveryLost,
             std::vector<Bytes>* rebuilt, size_t window = 64, uint32_t seed = 2) {
  const recovery::Layout& l = s.layout;
  std::vector<uint32_t> rows;
  for (uint32_t j = 0; j < rec.size(); ++j)
    if (!recoveryLost[j]) rows.push_back(j);
  std::mt19937 rng(seed);
  rebuilt->assign(lostData.size(), Bytes());
  for (uint32_t t = 0; t < l.rounds; ++t) {
    std::vector<uint32_t> columns, which;
    for (size_t b = 0; b < lostData.size(); ++b)
      if (l.Round(lostData[b]) == t) {
        columns.push_back(l.Column(lostData[b]));
        which.push_back(static_cast<uint32_t>(b));
      }
    const uint32_t e = static_cast<uint32_t>(columns.size());
    if (e == 0) continue;
    if (e > rows.size()) return false;
    recovery::Solver solver;
    if (!solver.Plan(code, columns.data(), rows.data(), e)) return false;
    const uint64_t roundStart = t * l.stride;
    const uint64_t roundEnd = std::min<uint64_t>(roundStart + l.stride, l.recoverySize);
    for (uint64_t start = roundStart; start < roundEnd; start += window) {
      size_t size = static_cast<size_t>(std::min<uint64_t>(window, roundEnd - start));
      std::vector<Bytes> syn(e, Bytes(size, 0)), out(e, Bytes(size, 0));
      uint8_t *sp[4], *op[4];
      for (uint32_t a = 0; a < e; ++a) {
        sp[a] = syn[a].data();
        op[a] = out[a].data();
      }
      recovery::RecoveryWindow w;
      w.Set(start, size, rows.data(), e, sp);
      for (uint32_t i = 0; i < l.parts; ++i)
        if (std::find(lostData.begin(), lostData.end(), i) == lostData.end())
          FeedPart(w, code, l, i, s.parts[i], rng);
      for (uint32_t a = 0; a < e; ++a)
        w.AddRecovery(code, rows[a], 0, rec[rows[a]].data(), rec[rows[a]].size());
      solver.Solve(code, sp, size, op);
      for (uint32_t b = 0; b < e; ++b) {
        uint32_t part = lostData[which[b]];
        uint64_t partStart = l.Base(part), partEnd = partStart + l.PartLength(part);
        Bytes& dst = (*rebuilt)[which[b]];
        for (size_t k = 0; k < size; ++k) {
          uint64_t at = start + k;
          if (at >= partStart && at < partEnd) {
            EXPECT_EQ(at - partStart, dst.size());
            dst.push_back(out[b][k]);
          } else if (at >= partEnd) {
            // Beyond the part's end the equations give the zeros it was padded with.
            EXPECT_EQ(out[b][k], 0) << "part " << part << " offset " << at;
          }
        }
      }
    }
  }
  return true;
}

// Loses the files whose bits are set in `mask` (bit i < n: data part i; bit n + j: recovery
// part j), rebuilds and compares.
void LoseAndRebuild(const recovery::Code& code, const Split& s, const std::vector<Bytes>& rec,
                    uint64_t mask, size_t window) {
  const uint32_t n = s.layout.parts;
  std::vector<uint32_t> lost;
  std::vector<bool> recLost(rec.size());
  for (uint32_t i = 0; i < n; ++i)
    if (mask >> i & 1) lost.push_back(i);
  for (uint32_t j = 0; j < rec.size(); ++j) recLost[j] = mask >> (n + j) & 1;
  std::vector<Bytes> rebuilt;
  ASSERT_TRUE(Rebuild(code, s, rec, lost, recLost, &rebuilt, window));
  for (size_t b = 0; b < lost.size(); ++b)
    ASSERT_EQ(rebuilt[b], s.parts[lost[b]]) << "lost part " << lost[b] << ", mask " << mask;
}

// ---- The field and the coefficients ----

TEST(RecoveryCode, FieldMatchesShiftAndAddArithmetic) {
  const recovery::Code& code = SharedCode();
  // 2 generates the whole multiplicative group: its powers are the 65,535 nonzero elements.
  std::vector<bool> seen(65536);
  uint32_t x = 1;
  for (uint32_t i = 0; i < 65535; ++i) {
    ASSERT_FALSE(seen[x]) << "power " << i;
    seen[x] = true;
    x = RefMul(x, 2);
  }
  EXPECT_EQ(x, 1u);
  std::mt19937 rng(5);
  for (int k = 0; k < 20000; ++k) {
    uint32_t a = rng() & 0xFFFF, b = rng() & 0xFFFF;
    if (k < 300) a = k;  // zero, one and the small elements
    ASSERT_EQ(code.Mul(a, b), RefMul(a, b)) << a << " * " << b;
    if (b != 0) {
      ASSERT_EQ(code.Mul(code.Div(a, b), b), a) << a << " / " << b;
    }
  }
}

TEST(RecoveryCode, CoefficientsFormTheScaledCauchyMatrix) {
  const recovery::Code& code = SharedCode();
  for (uint32_t c : {0u, 1u, 2u, 250u, 251u, 255u, 256u, 1000u, 65531u}) {
    EXPECT_EQ(code.Coefficient(0, c), 1) << "row 0 is plain parity, column " << c;
    for (uint32_t j = 0; j < recovery::kMaxRecoveryParts; ++j)
      EXPECT_EQ(code.Coefficient(j, c), RefCoefficient(j, c)) << j << ", " << c;
  }
}

// Every square submatrix of the 4 x n coefficients, for all choices of rows and columns of a
// 40-column set and sampled ones among the last columns, is invertible: what lets any e lost
// columns be solved from any e recovery parts.
TEST(RecoveryCode, EverySquareSubmatrixIsInvertible) {
  const recovery::Code& code = SharedCode();
  recovery::Solver solver;
  std::vector<uint32_t> columns;
  for (uint32_t c = 0; c < 40; ++c) columns.push_back(c);
  for (uint32_t c = recovery::kMaxColumns - 20; c < recovery::kMaxColumns; ++c) columns.push_back(c);
  std::mt19937 rng(11);
  for (uint32_t rowMask = 1; rowMask < 16; ++rowMask) {
    std::vector<uint32_t> rows;
    for (uint32_t j = 0; j < 4; ++j)
      if (rowMask >> j & 1) rows.push_back(j);
    const uint32_t e = static_cast<uint32_t>(rows.size());
    for (int k = 0; k < 3000; ++k) {
      std::vector<uint32_t> pick = columns;
      std::shuffle(pick.begin(), pick.end(), rng);
      pick.resize(e);
      ASSERT_TRUE(solver.Plan(code, pick.data(), rows.data(), e));
    }
  }
}

TEST(RecoveryCode, SolverRefusesRepeatedOrOutOfRangeRowsAndColumns) {
  const recovery::Code& code = SharedCode();
  recovery::Solver solver;
  struct Case {
    std::vector<uint32_t> columns, rows;
  };
  const Case cases[] = {
      {{3, 3}, {0, 1}},
      {{3, 4}, {1, 1}},
      {{recovery::kMaxColumns}, {0}},
      {{0}, {4}},
      {{0, 1, 2, 3, 4}, {0, 1, 2, 3, 3}},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(solver.Plan(code, c.columns.data(), c.rows.data(),
                             static_cast<uint32_t>(c.columns.size())));
  const uint32_t columns[] = {3, 4}, rows[] = {0, 1};
  EXPECT_TRUE(solver.Plan(code, columns, rows, 2));
}

// ---- Multiply-and-add: the vector method against the portable one and the definition ----

TEST(RecoveryCode, EveryMethodMatchesTheDefinition) {
  // Where the processor lacks a method, the instances that would use it take the next one.
  if (!SharedCode().HasSsse3()) std::printf("(no SSSE3 here: the portable method only)\n");
  else if (!SharedCode().HasAvx2()) std::printf("(no AVX2 here: the SSSE3 and portable methods)\n");
  const recovery::Code* codes[] = {&SharedCode(), &Ssse3Code(), &ScalarCode()};
  const std::string src = RandomBytes(5200, 21);
  std::vector<size_t> sizes;
  for (size_t size = 0; size <= 200; ++size) sizes.push_back(size);
  for (size_t size : {2046u, 2047u, 2048u, 2049u, 5001u}) sizes.push_back(size);
  std::mt19937 rng(3);
  for (size_t size : sizes) {
    for (size_t align : {0u, 1u, 3u}) {
      SCOPED_TRACE(testing::Message() << "size " << size << " align " << align);
      // Coefficients 0 and 1 (skip and plain XOR) beside random ones, as many as four at once,
      // and parity alone.
      uint16_t coef[4] = {static_cast<uint16_t>(size % 3 == 0 ? 0 : 1),
                          static_cast<uint16_t>(rng()), static_cast<uint16_t>(rng()),
                          static_cast<uint16_t>(size % 5 == 0 ? 1 : rng())};
      const uint32_t count = size % 7 == 0 ? 1 : 4;
      if (count == 1) coef[0] = 1;
      const uint8_t* data = reinterpret_cast<const uint8_t*>(src.data()) + align;
      const std::string start = RandomBytes(size + 1, static_cast<uint32_t>(size));
      std::vector<Bytes> ref(count, Bytes(start.begin(), start.end()));
      for (uint32_t a = 0; a < count; ++a)
        for (size_t k = 0; k < size; k += 2) {
          uint32_t v = RefMul(coef[a], data[k] | (k + 1 < size ? data[k + 1] << 8 : 0));
          ref[a][k] ^= static_cast<uint8_t>(v);
          ref[a][k + 1] ^= static_cast<uint8_t>(v >> 8);
        }
      const char* names[] = {"best", "SSSE3", "portable"};
      for (int m = 0; m < 3; ++m) {
        std::vector<Bytes> out(count, Bytes(start.begin(), start.end()));
        uint8_t* op[4];
        for (uint32_t a = 0; a < count; ++a) op[a] = out[a].data();
        codes[m]->MulAdd(coef, count, data, size, op);
        ASSERT_EQ(out, ref) << names[m] << " method";
      }
    }
  }
}

// ---- Encoding ----

struct EncodeCase {
  uint32_t parts;
  uint64_t partSize, lastSize;
  uint32_t r;
  size_t window;  // 0: one window
};

// The streaming encoder, windows of any even width and pieces of any even length, against the
// reference; with the portable and (where present) the vector method.
TEST(RecoveryCode, StreamingEncoderMatchesReference) {
  const EncodeCase cases[] = {
      {1, 10, 10, 1, 0},     {1, 9, 9, 4, 4},         {2, 10, 1, 2, 0},
      {3, 1000, 999, 4, 0},  {3, 1000, 999, 4, 64},   {5, 333, 100, 3, 32},
      {7, 4096, 4096, 4, 1000}, {4, 100, 0, 4, 0},    {12, 257, 13, 1, 0},
      {40, 64, 2, 4, 30},
  };
  for (const EncodeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.parts << " parts of " << c.partSize << " (last "
                                    << c.lastSize << "), r " << c.r << ", window " << c.window);
    Split s = MakeSplit(c.parts, c.partSize, c.lastSize, c.parts + c.r);
    std::vector<Bytes> ref = ReferenceRecovery(s, c.r);
    EXPECT_EQ(Encode(SharedCode(), s, c.r, c.window), ref);
    EXPECT_EQ(Encode(Ssse3Code(), s, c.r, c.window), ref);
    EXPECT_EQ(Encode(ScalarCode(), s, c.r, c.window), ref);
  }
}

// Recovery parts are as long as the longest part, rounded up to even; above kMaxColumns parts
// the rounds lie one after the other.
TEST(RecoveryCode, RecoverySizes) {
  struct Case {
    uint32_t parts;
    uint64_t partSize, lastSize, recoverySize;
    uint32_t rounds;
  } const cases[] = {
      {1, 500, 500, 500, 1},
      {1, 7, 7, 8, 1},
      {2, 1000, 1, 1000, 1},
      {3, 1001, 1001, 1002, 1},
      {65532, 10, 3, 10, 1},
      {65533, 10, 3, 10 + 4, 2},
      {65534, 9, 9, 10 + 10, 2},
      {3 * 65532 + 2, 100, 100, 400, 4},
      {0xFFFFFFFFu, 1, 1, 65541u * 2, 65541},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parts);
    recovery::Layout l;
    l.Set(c.parts, c.partSize, c.lastSize);
    EXPECT_EQ(l.recoverySize, c.recoverySize);
    EXPECT_EQ(l.rounds, c.rounds);
  }
}

// ---- Rebuilding ----

// Every pattern of up to r lost files among the data parts and the recovery parts, for small
// sets with a shorter last part, an odd part size and an empty last part; the rebuild works in
// windows smaller than a part.
TEST(RecoveryCode, RebuildsEveryPatternOfUpToRLostFiles) {
  const EncodeCase cases[] = {
      {1, 50, 50, 1, 0}, {3, 50, 21, 1, 0},  {4, 37, 37, 2, 0},
      {5, 64, 9, 3, 0},  {6, 66, 65, 4, 0},  {3, 40, 0, 4, 0},
  };
  for (const EncodeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.parts << " parts, r " << c.r);
    Split s = MakeSplit(c.parts, c.partSize, c.lastSize, 100 + c.parts);
    std::vector<Bytes> rec = Encode(SharedCode(), s, c.r);
    const uint32_t files = c.parts + c.r;
    int patterns = 0;
    for (uint64_t mask = 0; mask < (1ull << files); ++mask) {
      if (__builtin_popcountll(mask) > static_cast<int>(c.r)) continue;
      LoseAndRebuild(SharedCode(), s, rec, mask, 16);
      ++patterns;
    }
    EXPECT_GT(patterns, static_cast<int>(files));
  }
}

TEST(RecoveryCode, RebuildsWithThePortableMethod) {
  Split s = MakeSplit(6, 300, 123, 7);
  std::vector<Bytes> rec = Encode(ScalarCode(), s, 4);
  for (uint64_t mask : {0x3Full >> 2, 0x21ull, 0x3C0ull, 0x0Full, 0x301ull})
    LoseAndRebuild(ScalarCode(), s, rec, mask, 100);
}

// More lost data parts than intact recovery parts cannot be solved.
TEST(RecoveryCode, RefusesMoreLostPartsThanIntactRecoveryParts) {
  Split s = MakeSplit(5, 20, 20, 8);
  std::vector<Bytes> rec = Encode(SharedCode(), s, 2), rebuilt;
  EXPECT_FALSE(Rebuild(SharedCode(), s, rec, {0, 1, 2}, {false, false}, &rebuilt));
  EXPECT_FALSE(Rebuild(SharedCode(), s, rec, {0, 1}, {false, true}, &rebuilt));
}

// Random sets and random patterns of lost files against the reference encoder, including more
// than 255 parts (beyond any GF(2^8) code).
TEST(RecoveryCode, RandomSetsAndPatterns) {
  std::mt19937 rng(1234);
  for (int round = 0; round < 25; ++round) {
    const uint32_t n = round < 3 ? 300 + round * 97 : 1 + rng() % 40;
    const uint32_t r = 1 + rng() % 4;
    const uint64_t partSize = 1 + rng() % 700;
    const uint64_t lastSize = rng() % (partSize + 1);
    SCOPED_TRACE(testing::Message() << n << " parts of " << partSize << " (last " << lastSize
                                    << "), r " << r);
    Split s = MakeSplit(n, partSize, lastSize, 1000 + round);
    std::vector<Bytes> rec = Encode(SharedCode(), s, r, 2 * (1 + rng() % 300), rng());
    ASSERT_EQ(rec, ReferenceRecovery(s, r));
    for (int k = 0; k < 6; ++k) {
      std::vector<uint32_t> files(n + r);
      for (uint32_t i = 0; i < n + r; ++i) files[i] = i;
      std::shuffle(files.begin(), files.end(), rng);
      const uint32_t lose = std::min<uint32_t>(n + r, 1 + rng() % r);
      std::vector<uint32_t> lostData;
      std::vector<bool> recLost(r);
      for (uint32_t f = 0; f < lose; ++f) {
        if (files[f] < n) lostData.push_back(files[f]);
        else recLost[files[f] - n] = true;
      }
      std::sort(lostData.begin(), lostData.end());
      std::vector<Bytes> rebuilt;
      ASSERT_TRUE(Rebuild(SharedCode(), s, rec, lostData, recLost, &rebuilt, 2 * (1 + rng() % 200)));
      for (size_t b = 0; b < lostData.size(); ++b) ASSERT_EQ(rebuilt[b], s.parts[lostData[b]]);
    }
  }
}

// More parts than the field has columns: the parts go into rounds; lost parts in the same round
// and in different rounds are rebuilt, and a part in round 1 is not mistaken for the part of
// the same column in round 0.
TEST(RecoveryCode, MorePartsThanColumns) {
  const uint32_t n = recovery::kMaxColumns * 2 + 5;
  Split s = MakeSplit(n, 5, 3, 77);
  ASSERT_EQ(s.layout.rounds, 3u);
  const uint32_t r = 3;
  std::vector<Bytes> rec = Encode(SharedCode(), s, r, 4096);
  ASSERT_EQ(rec, ReferenceRecovery(s, r));
  const uint32_t m = recovery::kMaxColumns;
  struct Case {
    std::vector<uint32_t> lost;
    std::vector<bool> recLost;
  } const cases[] = {
      {{0, m, 2 * m}, {false, false, false}},  // the same column in every round
      {{5, 6, 7}, {false, false, false}},
      {{m - 1, m + 1}, {true, false, false}},
      {{n - 1}, {false, true, true}},
      {{1, n - 2, n - 1}, {false, false, false}},
  };
  for (const Case& c : cases) {
    std::vector<Bytes> rebuilt;
    ASSERT_TRUE(Rebuild(SharedCode(), s, rec, c.lost, c.recLost, &rebuilt, 1024));
    for (size_t b = 0; b < c.lost.size(); ++b) EXPECT_EQ(rebuilt[b], s.parts[c.lost[b]]);
  }
}

TEST(RecoveryCode, RecoveryExtensions) {
  const char* expected[] = {".rec1", ".rec2", ".rec3", ".rec4"};
  for (uint32_t j = 0; j < 4; ++j) {
    char ext[6];
    recovery::RecoveryExtension(j, ext);
    EXPECT_STREQ(ext, expected[j]);
  }
}

}  // namespace
