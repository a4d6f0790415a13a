// PAR 2.0 recovery volumes (common/md5.h, common/par2_code.h, common/par2_format.h): MD5 against
// digests of an independent implementation, the lane methods against the plain one; the limits
// of "any r of n + r" checked over every loss pattern; every loss of up to r files of small sets
// rebuilt by the solver; and sets written with these pieces checked and repaired by par2cmdline
// itself (natively, where `par2` is installed).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "crc32.h"
#include "md5.h"
#include "par2_code.h"
#include "par2_format.h"
#include "tests/common/par2_peer.h"
#include "tests/common/random_bytes.h"

namespace {

using Bytes = std::string;

const recovery::Code& SharedCode() {
  static recovery::Code* code = [] {
    static recovery::Code c;
    c.Init();
    return &c;
  }();
  return *code;
}

std::string Hex(const uint8_t* p, size_t n = 16) {
  std::string s;
  char b[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02x", p[i]);
    s += b;
  }
  return s;
}

std::string Md5Hex(const std::string& data) {
  uint8_t out[16];
  md5::Hash(data.data(), data.size(), out);
  return Hex(out);
}

// ---- MD5 ----

TEST(Md5, KnownDigests) {
  // RFC 1321's suite, and lengths around the padding's boundaries of bytes (i * 37 + 11) & 255
  // (digests from Python's hashlib).
  struct Case {
    std::string data;
    const char* digest;
  };
  std::string pattern(20000, '\0');
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = (char)((i * 37 + 11) & 255);
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {pattern.substr(0, 55), "d872aa0473a24da995ce4ac518ade767"},
      {pattern.substr(0, 56), "e23567645846677c205de80f9779081b"},
      {pattern.substr(0, 63), "4775b66278a8fc132ff80923378216cd"},
      {pattern.substr(0, 64), "71e123b70c7aa64826fcfe472694cd1c"},
      {pattern.substr(0, 65), "5949948f26e35203661075214faa3966"},
      {pattern.substr(0, 127), "520bdc2dbab7c25d64263ffb242d9e98"},
      {pattern.substr(0, 128), "3e93b378458b77da96b2357c3bda8cc2"},
      {pattern.substr(0, 16384), "687f6022f78bb1ca0c320bf760524ec7"},
      {pattern.substr(0, 16385), "bce79ba628f366565dbce5df5061d87e"},
      {pattern, "eb6be88c1e46e28a456ce6fb4231b9c0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Md5Hex(c.data), c.digest) << c.data.size() << " bytes";
    // The same fed in uneven pieces.
    md5::Md5 m;
    m.Init();
    for (size_t at = 0, step = 1; at < c.data.size(); at += step, step = step * 3 % 97 + 1)
      m.Update(c.data.data() + at, std::min(step, c.data.size() - at));
    uint8_t out[16];
    m.Final(out);
    EXPECT_EQ(Hex(out), c.digest) << c.data.size() << " bytes in pieces";
  }
}

// Several streams fed equal runs at once give each stream's own digest, at every lane width,
// for stream counts that fill the lanes, wrap around them (a stream cut between two lanes) or
// leave lanes idle, for runs that are not whole blocks, and with a stream off a block boundary
// among them (then all are hashed one by one).
TEST(Md5, LanesAgreeWithPlain) {
  md5::Md5Lanes probe;
  probe.Init();
  for (uint32_t lanes : {1u, 4u, 8u}) {
    if (lanes > probe.Lanes()) continue;  // not on this processor
    md5::Md5Lanes method;
    method.Init();
    method.Limit(lanes);
    ASSERT_EQ(method.Lanes(), lanes);
    for (uint32_t count : {1u, 3u, 4u, 5u, 7u, 8u, 11u, 13u, 17u, 40u}) {
      for (size_t run : {size_t{64}, size_t{1000}, size_t{4099}}) {
        for (bool skewed : {false, true}) {
          SCOPED_TRACE(testing::Message() << lanes << " lanes, " << count << " streams, runs of "
                                          << run << (skewed ? ", one skewed" : ""));
          std::vector<Bytes> data;
          std::vector<md5::Md5> streams(count);
          std::vector<md5::Md5*> ptr;
          std::vector<size_t> skew(count, 0);
          for (uint32_t i = 0; i < count; ++i) {
            data.push_back(RandomBytes(5 * run + 3, 100 + i));
            streams[i].Init();
            ptr.push_back(&streams[i]);
          }
          if (skewed) {
            skew[count / 2] = 3;
            streams[count / 2].Update(data[count / 2].data(), 3);
          }
          for (size_t at = 0; at < 5 * run; at += run) {
            std::vector<const void*> from;
            for (uint32_t i = 0; i < count; ++i) from.push_back(data[i].data() + skew[i] + at);
            method.Update(ptr.data(), from.data(), count, run);
          }
          for (uint32_t i = 0; i < count; ++i) {
            uint8_t out[16];
            streams[i].Final(out);
            EXPECT_EQ(Hex(out), Md5Hex(data[i].substr(0, 5 * run + skew[i]))) << "stream " << i;
          }
        }
      }
    }
  }
}

// ---- The code's constants and its limits ----

TEST(Par2Code, ConstantsAreThePowersPar2Uses) {
  // The first exponents prime to 65,535, and 32,768 of them below it.
  const uint32_t first[] = {1, 2, 4, 7, 8, 11, 13, 14, 16, 19, 22, 23, 26, 28, 29, 31, 32, 37};
  uint32_t l = 0;
  for (uint32_t expected : first) EXPECT_EQ(l = par2::NextLog(l), expected);
  uint32_t count = 0;
  for (l = par2::NextLog(0); l < 65535; l = par2::NextLog(l)) ++count;
  EXPECT_EQ(count, par2::kMaxSlices);
  // Exponent 0 weighs every slice by 1 (plain parity); exponent e by (2^l)^e.
  const recovery::Code& code = SharedCode();
  for (uint32_t log : {1u, 2u, 4u, 65534u}) {
    EXPECT_EQ(par2::Coefficient(code, log, 0), 1);
    uint32_t c = code.Power(log), p = 1;
    for (uint32_t e = 1; e < 6; ++e) {
      p = code.Mul(p, c);
      EXPECT_EQ(par2::Coefficient(code, log, e), p) << log << "^" << e;
    }
  }
}

TEST(Par2Code, ShapeCutsLongPartsIntoSlices) {
  struct Case {
    uint64_t part, last, maxSlice;
    uint32_t k;
    uint64_t slice;
    uint32_t lastSlices;
  };
  const uint64_t G = uint64_t{1} << 30;
  const Case cases[] = {
      {100 << 20, 1, par2::kMaxSliceBytes, 1, 100 << 20, 1},
      {1001, 999, par2::kMaxSliceBytes, 1, 1004, 1},  // rounded up to 4
      {G, G, par2::kMaxSliceBytes, 1, G, 1},
      {G + 1, 5, par2::kMaxSliceBytes, 2, G / 2 + 4, 1},
      {4 * G - 1, 3 * G, par2::kMaxSliceBytes, 4, G, 3},  // the largest FAT32 file
      {4 * G + 1, 1, par2::kMaxSliceBytes, 5, 858993460, 1},  // ceil((4 G + 1) / 5)
      {1000, 999, 400, 3, 336, 3},
      {1000, 336, 400, 3, 336, 1},
      {1000, 337, 400, 3, 336, 2},
  };
  for (const Case& c : cases) {
    par2::Shape s;
    s.Set(3, c.part, c.last, 2, c.maxSlice);
    EXPECT_EQ(s.slicesPerPart, c.k) << c.part;
    EXPECT_EQ(s.sliceSize, c.slice) << c.part;
    EXPECT_EQ(s.sliceSize % 4, 0u);
    EXPECT_GE(s.sliceSize * s.slicesPerPart, c.part);
    EXPECT_EQ(s.Slices(0), c.k);
    EXPECT_EQ(s.Slices(2), c.lastSlices) << c.part;
    EXPECT_EQ(s.TotalSlices(), 2 * c.k + c.lastSlices);
  }
}

TEST(Par2Code, GuaranteedVolumesCapWhereAnyRFails) {
  struct Case {
    uint32_t parts;
    uint64_t part;
    uint32_t wanted, expected;
  };
  const uint64_t G = uint64_t{1} << 30;
  const Case cases[] = {
      {2, 1000, 4, 4},         {237, 1000, 4, 4},       {238, 1000, 4, 3},
      {32768, 1000, 3, 3},     {32768, 1000, 4, 3},     {32769, 1000, 1, 0},
      {64, 2 * G, 4, 4},       {65, 2 * G, 4, 3},       {2, 3 * G, 4, 3},
      {2, 4 * G, 4, 3},        {100, 4 * G, 3, 3},      {101, 4 * G, 3, 2},
      {16384, 2 * G, 2, 2},    {16385, 2 * G, 2, 0},    {10, 4 * G + 4, 1, 0},
      {5, 1000, 0, 0},         {5, 1000, 9, 4},
  };
  for (const Case& c : cases) {
    par2::Shape s;
    s.Set(c.parts, c.part, c.part, c.wanted);
    EXPECT_EQ(par2::GuaranteedVolumes(s, c.wanted), c.expected)
        << c.parts << " parts of " << c.part << ", r = " << c.wanted;
  }
}

// Calls f(lostParts, keptVolumes) for every m-subset of n parts and m-subset of r volumes, for
// m = 1..r (the worst cases of losing any r files: m parts and r - m volumes), in a reused
// vector pair. Only volume subsets that are not consecutive when `onlyGeneral`: a consecutive
// run of exponents is a Vandermonde matrix, invertible for distinct constants.
template <class F>
void ForEachLoss(uint32_t n, uint32_t r, bool onlyGeneral, uint32_t mustHold, F f) {
  for (uint32_t m = 1; m <= r && m <= n; ++m) {
    std::vector<uint32_t> v(m), p(m);
    for (uint32_t i = 0; i < m; ++i) v[i] = i;
    for (;;) {
      if (!onlyGeneral || v[m - 1] - v[0] != m - 1) {
        for (uint32_t i = 0; i < m; ++i) p[i] = i;
        // With mustHold < n, only subsets holding that part (the newest of a grown set).
        for (;;) {
          if (mustHold >= n || std::find(p.begin(), p.end(), mustHold) != p.end())
            if (!f(p, v)) return;
          int i = (int)m - 1;
          while (i >= 0 && p[i] == n - m + i) --i;
          if (i < 0) break;
          ++p[i];
          for (uint32_t j = i + 1; j < m; ++j) p[j] = p[j - 1] + 1;
        }
      }
      int i = (int)m - 1;
      while (i >= 0 && v[i] == r - m + i) --i;
      if (i < 0) break;
      ++v[i];
      for (uint32_t j = i + 1; j < m; ++j) v[j] = v[j - 1] + 1;
    }
  }
}

// The constant exponents of n * k slices in part order.
std::vector<uint32_t> Logs(uint32_t slices) {
  std::vector<uint32_t> logs(slices);
  uint32_t l = 0;
  for (uint32_t& x : logs) x = l = par2::NextLog(l);
  return logs;
}

// Whether the solver can plan the loss of whole parts `lost` from the volumes `kept`, every
// part of k slices with consecutive constants in part order (logs: Logs).
bool Solvable(const par2::Shape& s, const std::vector<uint32_t>& logs,
              const std::vector<uint32_t>& lost, const std::vector<uint32_t>& kept) {
  uint32_t lostLogs[par2::kMaxLostSlices], exps[par2::kMaxLostSlices], nl = 0, ne = 0;
  for (uint32_t p : lost)
    for (uint32_t t = 0; t < s.slicesPerPart; ++t) lostLogs[nl++] = logs[p * s.slicesPerPart + t];
  for (uint32_t v : kept)
    for (uint32_t t = 0; t < s.slicesPerPart; ++t) exps[ne++] = s.Exponent(v, t);
  par2::Solver solver;
  return solver.Plan(SharedCode(), lostLogs, nl, exps, ne);
}

// The same for a set whose last part is short (k - d slices, d = 1..k-1): in the main packet's
// order it has some rank j, and every part after it starts d constants earlier. Every place of
// j among the lost parts is tried (before, between or after them where a part is there to hold
// it, or one of them), so that every such set's loss of these parts is covered.
bool SolvableWithShortPart(const par2::Shape& s, const std::vector<uint32_t>& logs,
                           const std::vector<uint32_t>& lost, const std::vector<uint32_t>& kept) {
  const uint32_t k = s.slicesPerPart, m = (uint32_t)lost.size();
  uint32_t exps[par2::kMaxLostSlices], ne = 0;
  for (uint32_t v : kept)
    for (uint32_t t = 0; t < k; ++t) exps[ne++] = s.Exponent(v, t);
  for (uint32_t d = 1; d < k; ++d)
    for (uint32_t x = 0; x <= m; ++x)
      for (bool isLost : {false, true}) {
        if (isLost && x == m) continue;
        // Not lost: j lies between lost[x - 1] and lost[x], if a part is there.
        uint32_t below = x == 0 ? 0 : lost[x - 1] + 1, above = x == m ? s.parts : lost[x];
        if (!isLost && below >= above) continue;
        uint32_t lostLogs[par2::kMaxLostSlices], nl = 0;
        for (uint32_t i = 0; i < m; ++i) {
          uint32_t start = lost[i] * k - ((isLost ? i > x : i >= x) ? d : 0);
          uint32_t slices = isLost && i == x ? k - d : k;
          for (uint32_t t = 0; t < slices; ++t) lostLogs[nl++] = logs[start + t];
        }
        par2::Solver solver;
        if (!solver.Plan(SharedCode(), lostLogs, nl, exps, ne)) return false;
      }
  return true;
}

// The limits GuaranteedVolumes applies, checked over every loss: at each limit every pattern of
// r lost files is solved, whole parts and with a short last part anywhere in the order; one part
// more (r = 4) has a pattern that is not.
TEST(Par2Code, LimitsHoldForEveryLossAndAreTight) {
  struct Case {
    uint32_t k, r, limit;
    bool tight;
  };
  const Case cases[] = {
      {1, 4, par2::kLimitR4[0], true},  {2, 4, par2::kLimitR4[1], true},
      {2, 3, par2::kLimitR3[1], false}, {3, 3, par2::kLimitR3[2], false},
      {4, 3, par2::kLimitR3[3], false},
  };
  // r = 4 is not offered with 3 or 4 slices a part.
  EXPECT_EQ(par2::kLimitR4[2], 0u);
  EXPECT_EQ(par2::kLimitR4[3], 0u);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "k = " << c.k << ", r = " << c.r);
    par2::Shape s;
    s.Set(c.limit, 1000 * c.k, 1000 * c.k, c.r, 1000);
    ASSERT_EQ(s.slicesPerPart, c.k);
    const std::vector<uint32_t> logs = Logs((c.limit + 1) * c.k);
    uint64_t singular = 0;
    ForEachLoss(c.limit, c.r, true, ~0u, [&](const auto& p, const auto& v) {
      if (!Solvable(s, logs, p, v) || !SolvableWithShortPart(s, logs, p, v)) ++singular;
      return true;
    });
    EXPECT_EQ(singular, 0u) << "at " << c.limit << " parts";
    if (c.tight) {
      s.Set(c.limit + 1, 1000 * c.k, 1000 * c.k, c.r, 1000);
      bool found = false;
      ForEachLoss(c.limit + 1, c.r, true, c.limit, [&](const auto& p, const auto& v) {
        found = !Solvable(s, logs, p, v);
        return !found;
      });
      EXPECT_TRUE(found) << "no singular loss at " << c.limit + 1 << " parts";
    }
  }
  // r <= 3 with one slice a part: every loss at the most slices PAR2 holds is the Vandermonde
  // case or {0, 2}, so only a sample of them is tried.
  par2::Shape s;
  s.Set(par2::kMaxSlices, 1000, 1000, 3);
  const std::vector<uint32_t> logs = Logs(par2::kMaxSlices);
  for (uint32_t a = 0; a < par2::kMaxSlices; a += 997)
    for (uint32_t b : {a + 1, a + 4369, a + 21845, par2::kMaxSlices - 1})
      if (b < par2::kMaxSlices && b != a) {
        EXPECT_TRUE(Solvable(s, logs, {a, b}, {0, 2})) << a << " " << b;
      }
}

// ---- A set written with these pieces, in memory ----

// What a split would write for `parts` (named names[i]): the index file and one volume per
// recovery part, built from the pure pieces as the engine uses them.
struct Set {
  par2::Shape shape;
  std::vector<std::string> names;
  std::vector<Bytes> parts;
  std::vector<uint32_t> firstLog;
  std::vector<std::vector<Bytes>> recovery;  // [volume][t]: recovery slice data
  Bytes index;
  std::vector<Bytes> volumes;
  std::vector<std::string> volumeNames;
};

Bytes Packet(size_t length, const std::function<void(uint8_t*)>& write) {
  Bytes b(length, '\0');
  write((uint8_t*)&b[0]);
  return b;
}

Set Write(const std::string& base, const std::vector<Bytes>& parts, uint32_t r,
          uint64_t maxSlice = par2::kMaxSliceBytes) {
  const recovery::Code& code = SharedCode();
  static crc32::Crc32 crc;
  crc.Init();
  Set set;
  set.parts = parts;
  const uint32_t n = (uint32_t)parts.size();
  set.shape.Set(n, parts[0].size(), parts.back().size(), r, maxSlice);
  const par2::Shape& s = set.shape;
  const uint64_t S = s.sliceSize;
  std::vector<par2::FileEntry> files(n);
  std::vector<std::vector<par2::SliceCheck>> checks(n);
  for (uint32_t i = 0; i < n; ++i) {
    char ext[16];
    std::snprintf(ext, sizeof ext, ".%03u", i);
    set.names.push_back(base + ext);
  }
  for (uint32_t i = 0; i < n; ++i) {
    par2::FileEntry& f = files[i];
    const Bytes& d = parts[i];
    md5::Hash(d.data(), std::min<size_t>(d.size(), par2::kHeadBytes), f.head);
    md5::Hash(d.data(), d.size(), f.hash);
    f.length = d.size();
    f.name = set.names[i].c_str();
    f.nameBytes = set.names[i].size();
    par2::FileId(f.head, f.length, f.name, f.nameBytes, f.id);
    for (uint32_t t = 0; t < s.Slices(i); ++t) {
      Bytes slice = d.substr(t * S, S);
      slice.resize(S, '\0');
      par2::SliceCheck c;
      md5::Hash(slice.data(), S, c.hash);
      c.crc = crc.Update(0, slice.data(), S);
      checks[i].push_back(c);
    }
  }
  std::vector<uint32_t> order(n);
  for (uint32_t i = 0; i < n; ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return par2::IdLess(files[a].id, files[b].id); });
  set.firstLog.resize(n);
  par2::FirstLogs(s, order.data(), set.firstLog.data());

  // The recovery slices: every input slice, zero-padded, added to all of them.
  const uint32_t k = s.slicesPerPart;
  std::vector<Bytes> out(r * k, Bytes(S, '\0'));
  std::vector<uint8_t*> outp;
  for (Bytes& b : out) outp.push_back((uint8_t*)&b[0]);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t log = set.firstLog[i];
    for (uint32_t t = 0; t < s.Slices(i); ++t, log = par2::NextLog(log)) {
      Bytes slice = parts[i].substr(t * S, S);
      slice.resize(S, '\0');
      par2::AddSlice(code, s, log, slice.data(), S, outp.data());
    }
  }
  set.recovery.assign(r, {});
  for (uint32_t j = 0; j < r; ++j)
    for (uint32_t t = 0; t < k; ++t) set.recovery[j].push_back(out[j * k + t]);

  // The packets.
  std::vector<uint8_t> ids(16 * n);
  for (uint32_t i = 0; i < n; ++i) std::memcpy(&ids[16 * i], files[order[i]].id, 16);
  uint8_t setId[16];
  Bytes critical = Packet(par2::MainBytes(n), [&](uint8_t* p) {
    par2::WriteMain(p, S, (const uint8_t(*)[16])ids.data(), n, setId);
  });
  for (uint32_t i : order) {
    critical += Packet(par2::FileDescriptionBytes(files[i].nameBytes),
                       [&](uint8_t* p) { par2::WriteFileDescription(p, setId, files[i]); });
    critical += Packet(par2::SliceChecksumsBytes((uint32_t)checks[i].size()), [&](uint8_t* p) {
      par2::WriteSliceChecksums(p, setId, files[i].id, checks[i].data(),
                                (uint32_t)checks[i].size());
    });
  }
  const char creator[] = "Velkan test";
  critical += Packet(par2::CreatorBytes(sizeof creator - 1), [&](uint8_t* p) {
    par2::WriteCreator(p, setId, creator, sizeof creator - 1);
  });
  set.index = critical;
  for (uint32_t j = 0; j < r; ++j) {
    Bytes v;
    for (uint32_t t = 0; t < k; ++t) {
      uint32_t e = s.Exponent(j, t);
      md5::Md5 m;
      par2::BeginRecoveryHash(m, setId, e);
      m.Update(out[j * k + t].data(), S);
      uint8_t hash[16];
      m.Final(hash);
      Bytes head(par2::kRecoveryDataOffset, '\0');
      par2::WriteRecoveryHeader((uint8_t*)&head[0], setId, e, S, hash);
      v += head + out[j * k + t];
    }
    set.volumes.push_back(v + critical);
    char name[64];
    std::snprintf(name, sizeof name, ".vol%u+%u.par2", s.Exponent(j, 0), k);
    set.volumeNames.push_back(base + name);
  }
  return set;
}

// Rebuilds the lost parts of `set` (indices lostParts) from the kept volumes as the package
// would: the syndromes of the chosen recovery slices (each minus every intact input slice's
// share), solved. False when the solver cannot plan it.
bool Rebuild(const Set& set, const std::vector<uint32_t>& lostParts,
             const std::vector<uint32_t>& keptVolumes, std::vector<Bytes>* rebuilt) {
  const recovery::Code& code = SharedCode();
  const par2::Shape& s = set.shape;
  const uint64_t S = s.sliceSize;
  uint32_t logs[par2::kMaxLostSlices], exps[par2::kMaxLostSlices], nl = 0, ne = 0;
  std::vector<std::pair<uint32_t, uint32_t>> lostSlices;  // part, t
  for (uint32_t p : lostParts) {
    uint32_t log = set.firstLog[p];
    for (uint32_t t = 0; t < s.Slices(p); ++t, log = par2::NextLog(log)) {
      if (nl == par2::kMaxLostSlices) return false;
      logs[nl++] = log;
      lostSlices.push_back({p, t});
    }
  }
  std::vector<std::pair<uint32_t, uint32_t>> offered;
  for (uint32_t v : keptVolumes)
    for (uint32_t t = 0; t < s.slicesPerPart && ne < par2::kMaxLostSlices; ++t) {
      exps[ne++] = s.Exponent(v, t);
      offered.push_back({v, t});
    }
  par2::Solver solver;
  if (!solver.Plan(code, logs, nl, exps, ne)) return false;
  std::vector<Bytes> syn;
  for (uint32_t i = 0; i < solver.Count(); ++i) {
    auto [v, t] = offered[solver.Row(i)];
    Bytes b = set.recovery[v][t];
    // Add every intact slice's share: one recovery slice at a time through a one-volume shape.
    for (uint32_t p = 0; p < s.parts; ++p) {
      if (std::find(lostParts.begin(), lostParts.end(), p) != lostParts.end()) continue;
      uint32_t log = set.firstLog[p];
      for (uint32_t u = 0; u < s.Slices(p); ++u, log = par2::NextLog(log)) {
        Bytes slice = set.parts[p].substr(u * S, S);
        slice.resize(S, '\0');
        uint16_t c = par2::Coefficient(code, log, exps[solver.Row(i)]);
        uint8_t* o = (uint8_t*)&b[0];
        code.MulAdd(&c, 1, slice.data(), S, &o);
      }
    }
    syn.push_back(b);
  }
  std::vector<Bytes> out(nl, Bytes(S, '\0'));
  std::vector<uint8_t*> sp, op;
  for (Bytes& b : syn) sp.push_back((uint8_t*)&b[0]);
  for (Bytes& b : out) op.push_back((uint8_t*)&b[0]);
  solver.Solve(code, sp.data(), S, op.data());
  rebuilt->assign(lostParts.size(), Bytes());
  for (uint32_t b = 0; b < nl; ++b) {
    uint32_t at = (uint32_t)(std::find(lostParts.begin(), lostParts.end(), lostSlices[b].first) -
                             lostParts.begin());
    (*rebuilt)[at] += out[b];
  }
  for (uint32_t i = 0; i < lostParts.size(); ++i)
    (*rebuilt)[i].resize(s.PartLength(lostParts[i]));
  return true;
}

std::vector<Bytes> MakeParts(uint32_t n, size_t size, size_t last, uint32_t seed) {
  Bytes all = RandomBytes(size * (n - 1) + last, seed);
  std::vector<Bytes> parts;
  for (uint32_t i = 0; i < n; ++i) parts.push_back(all.substr(i * size, i + 1 == n ? last : size));
  return parts;
}

// Every loss of up to r of the n + r files is rebuilt exactly, with one slice a part and with
// several (for every r the shape is offered); a loss of r + 1 files cannot be planned.
TEST(Par2Set, EveryLossOfUpToRFilesIsRebuilt) {
  struct Case {
    uint32_t n;
    size_t part, last;
    uint64_t maxSlice;
  };
  const Case cases[] = {
      {1, 301, 301, 1 << 20}, {2, 1000, 999, 1 << 20}, {5, 998, 3, 1 << 20},
      {9, 1024, 1024, 1 << 20}, {4, 1000, 999, 400},  // 3 slices a part, the last short
      {6, 1000, 337, 250},                             // 4 slices a part, the last 2
  };
  for (const Case& c : cases) {
    for (uint32_t r = 1; r <= 4; ++r) {
      SCOPED_TRACE(testing::Message() << c.n << " parts of " << c.part << " (last " << c.last
                                      << ", slices up to " << c.maxSlice << "), r = " << r);
      Set set = Write("movie", MakeParts(c.n, c.part, c.last, 7 * c.n + r), r, c.maxSlice);
      // r = 4 is not offered with 3 or 4 slices a part.
      if (par2::GuaranteedVolumes(set.shape, r) < r) {
        EXPECT_TRUE(r == 4 && set.shape.slicesPerPart >= 3);
        continue;
      }
      // Lose parts p and volumes other than v, |p| + (r - |v|) = r, so |v| = |p|; and with a
      // volume more kept than needed.
      uint32_t patterns = 0;
      ForEachLoss(c.n, r, false, ~0u, [&](const auto& p, const auto& v) {
        std::vector<Bytes> rebuilt;
        EXPECT_TRUE(Rebuild(set, p, v, &rebuilt));
        for (size_t i = 0; i < p.size() && i < rebuilt.size(); ++i)
          EXPECT_EQ(rebuilt[i], set.parts[p[i]]) << "part " << p[i];
        ++patterns;
        return !testing::Test::HasFailure();
      });
      EXPECT_GT(patterns, 0u);
      if (c.n > r) {
        std::vector<uint32_t> lost, kept;
        for (uint32_t i = 0; i <= r; ++i) lost.push_back(i);
        for (uint32_t j = 0; j < r; ++j) kept.push_back(j);
        std::vector<Bytes> rebuilt;
        EXPECT_FALSE(Rebuild(set, lost, kept, &rebuilt)) << "r + 1 parts lost";
      }
    }
  }
}

// ---- par2cmdline reads them ----

#if !defined(_WIN32)
void PutSet(const Par2Folder& f, const Set& set) {
  for (size_t i = 0; i < set.parts.size(); ++i) f.Put(set.names[i], set.parts[i]);
  f.Put("movie.par2", set.index);
  for (size_t j = 0; j < set.volumes.size(); ++j) f.Put(set.volumeNames[j], set.volumes[j]);
}

TEST(Par2Peer, VerifiesAndRepairsWhatWeWrite) {
  if (!HavePar2()) GTEST_SKIP() << "par2 (Debian package par2) is not installed";
  struct Case {
    const char* what;
    uint32_t n, r;
    size_t part, last;
    uint64_t maxSlice;
    std::vector<uint32_t> missing, damaged;  // parts
    std::vector<uint32_t> volumesGone;
  };
  const Case cases[] = {
      {"r = 1, a part missing", 11, 1, 20000, 7001, 1 << 20, {4}, {}, {}},
      {"r = 1, the last part damaged", 11, 1, 20000, 7001, 1 << 20, {}, {10}, {}},
      {"r = 3, a part missing, one damaged, a volume gone", 12, 3, 65536, 65536, 1 << 20,
       {0}, {7}, {1}},
      {"r = 4, three parts missing, volume 3 gone", 40, 4, 4096, 100, 1 << 20, {3, 20, 39}, {},
       {3}},
      {"several slices a part: r = 2, a part missing and one damaged", 5, 2, 30000, 12345, 8192,
       {1}, {3}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Par2Folder f;
    Set set = Write("movie", MakeParts(c.n, c.part, c.last, c.n * 31 + c.r), c.r, c.maxSlice);
    PutSet(f, set);
    ASSERT_EQ(f.Par2("verify movie.par2"), 0) << "an intact set: " << f.Get("par2.log");
    for (uint32_t p : c.missing) std::remove((f.path + "/" + set.names[p]).c_str());
    for (uint32_t p : c.damaged) {
      Bytes d = set.parts[p];
      d[d.size() / 2] ^= 0x5A;
      f.Put(set.names[p], d);
    }
    for (uint32_t v : c.volumesGone) std::remove((f.path + "/" + set.volumeNames[v]).c_str());
    EXPECT_NE(f.Par2("verify movie.par2"), 0) << "a damaged set verified";
    ASSERT_EQ(f.Par2("repair movie.par2"), 0) << f.Get("par2.log");
    for (uint32_t i = 0; i < c.n; ++i) EXPECT_EQ(f.Get(set.names[i]), set.parts[i]) << i;
  }
}

// par2 finds the volumes from any of them when the index is gone, and reads non-ASCII names.
TEST(Par2Peer, VolumesStandAloneAndNamesAreUtf8) {
  if (!HavePar2()) GTEST_SKIP() << "par2 (Debian package par2) is not installed";
  Par2Folder f;
  Set set = Write("f\xC3\xAFlm \xE2\x82\xAC", MakeParts(6, 5000, 4999, 99), 2);
  for (size_t i = 0; i < set.parts.size(); ++i) f.Put(set.names[i], set.parts[i]);
  for (size_t j = 0; j < set.volumes.size(); ++j) f.Put(set.volumeNames[j], set.volumes[j]);
  std::remove((f.path + "/" + set.names[2]).c_str());
  ASSERT_EQ(f.Par2("repair '" + set.volumeNames[1] + "'"), 0) << f.Get("par2.log");
  EXPECT_EQ(f.Get(set.names[2]), set.parts[2]);
}
#else
TEST(Par2Peer, VerifiesAndRepairsWhatWeWrite) {
  GTEST_SKIP() << "par2cmdline runs natively: the native build of this test runs it";
}
#endif

}  // namespace
