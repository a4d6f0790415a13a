// The PAR 2.0 files of a split (splitter/engine/Par2Writer.h), fed as the split feeds them: the
// parts' heads first, then window after window of slice offsets, every slice of every part at
// those offsets. par2cmdline verifies the sets and repairs lost and damaged parts from them
// (natively, where `par2` is installed); volume 0 with one slice a part is plain parity; bytes
// out of order, a missing head and more volumes than the shape guarantees are refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "splitter/engine/Par2Writer.h"
#include "tests/common/par2_peer.h"
#include "tests/common/random_bytes.h"
#include "tests/common/tables.h"

namespace {

using testcommon::Code;
using testcommon::Crc;

struct Written {
  std::vector<std::string> names, parts;
  std::string index;
  std::vector<std::string> volumeNames, volumes;
};

// Splits `data` into parts of partSize and writes the PAR2 files with windows of `window` slice
// offsets, as the split job does (every slice's bytes of a window before the next window).
Written Split(const std::string& base, const std::string& data, uint64_t partSize, uint32_t r,
              size_t window, uint64_t maxSlice = par2::kMaxSliceBytes, bool together = false) {
  Written w;
  for (uint64_t at = 0, i = 0; at < data.size(); at += partSize, ++i) {
    char ext[16];
    std::snprintf(ext, sizeof ext, ".%03u", (unsigned)i);
    w.names.push_back(base + ext);
    w.parts.push_back(data.substr(at, partSize));
  }
  TPar2Writer writer(Code(), Crc(), w.names, partSize, w.parts.back().size(), r, maxSlice);
  const par2::Shape& s = writer.Shape();
  for (uint32_t p = 0; p < w.parts.size(); ++p)
    writer.AddHead(p, w.parts[p].data(), std::min<size_t>(w.parts[p].size(), 16384));
  std::vector<std::string> volumes(r, std::string(writer.VolumeTailOffset(), '\0'));
  std::vector<std::vector<uint8_t>> buffers(writer.RecoverySlices());
  for (uint64_t start = 0; start < s.sliceSize; start += window) {
    size_t size = (size_t)std::min<uint64_t>(window, s.sliceSize - start);
    std::vector<uint8_t*> out;
    for (auto& b : buffers) {
      b.assign(size, 0);
      out.push_back(b.data());
    }
    writer.SetWindow(start, size, out.data());
    // In pieces of even runs, as copy buffers would come: the parts that hold a whole piece
    // together through AddMany when `together`, the others (and all without) one by one.
    const size_t piece = 1002;
    for (uint32_t t = 0; t < s.slicesPerPart; ++t)
      for (size_t at = 0; at < size; at += piece) {
        uint64_t from = t * s.sliceSize + start + at;
        size_t n = std::min<size_t>(piece, size - at);
        std::vector<uint32_t> many;
        std::vector<const void*> data;
        for (uint32_t p = 0; p < w.parts.size(); ++p) {
          if (from >= w.parts[p].size()) continue;
          if (together && from + n <= w.parts[p].size()) {
            many.push_back(p);
            data.push_back(w.parts[p].data() + from);
          } else {
            writer.Add(p, from, w.parts[p].data() + from,
                       std::min<uint64_t>(n, w.parts[p].size() - from));
          }
        }
        if (!many.empty()) writer.AddMany(many.data(), (uint32_t)many.size(), from, data.data(), n);
      }
    writer.EndWindow();
    for (uint32_t a = 0; a < writer.RecoverySlices(); ++a)
      volumes[a / s.slicesPerPart].replace(writer.VolumeDataOffset(a % s.slicesPerPart) + start,
                                           size, (const char*)buffers[a].data(), size);
  }
  if (s.slicesPerPart > 1)
    for (uint32_t p = 0; p < w.parts.size(); ++p)
      writer.AddFileBytes(p, w.parts[p].data(), w.parts[p].size());
  writer.Finish("Velkan test");
  w.index = writer.Index();
  for (uint32_t j = 0; j < r; ++j) {
    for (uint32_t t = 0; t < s.slicesPerPart; ++t)
      volumes[j].replace(writer.VolumeHeadOffset(t), par2::kRecoveryDataOffset,
                         writer.VolumeHead(j, t));
    w.volumes.push_back(volumes[j] + writer.Tail());
    w.volumeNames.push_back(TPar2Writer::VolumeName(base, s, j));
  }
  return w;
}

TEST(Par2Writer, VolumeZeroOfOneSliceAPartIsPlainParity) {
  std::string data = RandomBytes(5 * 3000 + 1001, 5);
  Written w = Split("movie", data, 3000, 2, 1000);
  std::string parity(3000, '\0');
  for (const std::string& p : w.parts)
    for (size_t i = 0; i < p.size(); ++i) parity[i] ^= p[i];
  EXPECT_EQ(w.volumes[0].substr(par2::kRecoveryDataOffset, 3000), parity);
  EXPECT_EQ(w.volumeNames[0], "movie.vol0+1.par2");
  EXPECT_EQ(w.volumeNames[1], "movie.vol1+1.par2");
}

TEST(Par2Writer, RefusesWhatWouldWriteAWrongSet) {
  std::vector<std::string> names(238, "x");
  EXPECT_THROW(TPar2Writer(Code(), Crc(), names, 100, 100, 4), std::logic_error);
  TPar2Writer ok(Code(), Crc(), std::vector<std::string>(237, "x"), 100, 100, 4);

  std::string data = RandomBytes(2000, 9);
  TPar2Writer w(Code(), Crc(), {"a.000", "a.001"}, 1000, 1000, 1);
  std::vector<uint8_t> buffer(1000);
  uint8_t* out[1] = {buffer.data()};
  w.AddHead(0, data.data(), 1000);
  EXPECT_THROW(w.SetWindow(0, 1000, out), std::logic_error) << "a head missing";
  w.AddHead(1, data.data() + 1000, 1000);
  w.SetWindow(0, 1000, out);
  EXPECT_THROW(w.Add(0, 500, data.data() + 500, 500), std::logic_error) << "out of order";
  w.Add(0, 0, data.data(), 1000);
  EXPECT_THROW(w.Finish("x"), std::logic_error) << "a part not fed";
}

#if !defined(_WIN32)
TEST(Par2Writer, Par2VerifiesAndRepairsTheSplitsSets) {
  if (!HavePar2()) GTEST_SKIP() << "par2 (Debian package par2) is not installed";
  struct Case {
    const char* what;
    size_t bytes;
    uint64_t part;
    uint32_t r;
    size_t window;
    uint64_t maxSlice;
    bool together;
    std::vector<uint32_t> missing, damaged, volumesGone;
  };
  const Case cases[] = {
      {"r = 1, windows smaller than the parts, a part missing", 11 * 40000 + 999, 40000, 1, 16384,
       par2::kMaxSliceBytes, false, {5}, {}, {}},
      {"r = 2, the parts hashed together in lanes", 11 * 40000 + 999, 40000, 2, 16384,
       par2::kMaxSliceBytes, true, {10}, {3}, {}},
      {"r = 3, one window, a part missing and two damaged", 12 * 5000, 5000, 3, 1 << 20,
       par2::kMaxSliceBytes, true, {11}, {0, 6}, {}},
      {"r = 4, four parts missing", 30 * 2048 + 7, 2048, 4, 1000, par2::kMaxSliceBytes, false,
       {0, 1, 2, 30}, {}, {}},
      {"3 slices a part, r = 2, a part missing and a volume gone", 7 * 30000 + 12345, 30000, 2,
       4096, 10000, false, {2}, {}, {0}},
      {"3 slices a part in lanes, r = 2, two parts missing", 9 * 30000 + 2, 30000, 2, 4096,
       10000, true, {0, 8}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Written w = Split("movie", RandomBytes(c.bytes, (uint32_t)c.bytes), c.part, c.r, c.window,
                      c.maxSlice, c.together);
    Par2Folder f;
    for (size_t i = 0; i < w.parts.size(); ++i) f.Put(w.names[i], w.parts[i]);
    f.Put("movie.par2", w.index);
    for (size_t j = 0; j < w.volumes.size(); ++j) f.Put(w.volumeNames[j], w.volumes[j]);
    ASSERT_EQ(f.Par2("verify movie.par2"), 0) << f.Get("par2.log");
    for (uint32_t p : c.missing) std::remove((f.path + "/" + w.names[p]).c_str());
    for (uint32_t p : c.damaged) {
      std::string d = w.parts[p];
      d[d.size() - 1] ^= 1;
      f.Put(w.names[p], d);
    }
    for (uint32_t v : c.volumesGone) std::remove((f.path + "/" + w.volumeNames[v]).c_str());
    ASSERT_EQ(f.Par2("repair movie.par2"), 0) << f.Get("par2.log");
    for (size_t i = 0; i < w.parts.size(); ++i) EXPECT_EQ(f.Get(w.names[i]), w.parts[i]) << i;
  }
}

// The packets of a PAR2 file: type name (16 bytes) -> packet bytes, in file order.
std::vector<std::pair<std::string, std::string>> Packets(const std::string& file) {
  std::vector<std::pair<std::string, std::string>> out;
  for (size_t at = 0; at + 64 <= file.size();) {
    uint64_t length = 0;
    for (int i = 7; i >= 0; --i) length = length << 8 | (uint8_t)file[at + 8 + i];
    out.push_back({file.substr(at + 48, 16), file.substr(at, length)});
    at += length;
  }
  return out;
}

// par2cmdline's own create over the same parts and slice size orders the files as the writer
// does (the same main packet, so the same recovery set ID) and computes the same recovery
// slices, byte for byte, for the exponents 0..r-1.
TEST(Par2Writer, SameMainPacketAndRecoverySlicesAsPar2Create) {
  if (!HavePar2()) GTEST_SKIP() << "par2 (Debian package par2) is not installed";
  for (uint32_t n : {3u, 17u}) {
    SCOPED_TRACE(testing::Message() << n << " parts");
    Written w = Split("movie", RandomBytes(n * 4000 - 1001, n), 4000, 3, 1 << 20);
    Par2Folder f;
    std::string list;
    for (size_t i = 0; i < w.parts.size(); ++i) {
      f.Put(w.names[i], w.parts[i]);
      list += " " + w.names[i];
    }
    ASSERT_EQ(f.Par2("create -q -s4000 -c3 -f0 -n1 ref.par2" + list), 0) << f.Get("par2.log");
    std::string theirs;
    for (const char* name : {"ref.vol0+3.par2", "ref.vol00+03.par2", "ref.vol0+03.par2"})
      if (theirs.empty()) theirs = f.Get(name);
    ASSERT_FALSE(theirs.empty()) << "no volume found: " << f.Get("par2.log");
    std::string main, ours = w.volumes[0] + w.volumes[1] + w.volumes[2];
    std::vector<std::string> slices(3), mine(3);
    for (auto& [type, packet] : Packets(theirs)) {
      if (type == std::string("PAR 2.0\0Main\0\0\0\0", 16)) main = packet;
      if (type == std::string("PAR 2.0\0RecvSlic", 16)) {
        uint32_t e = (uint8_t)packet[64] | (uint8_t)packet[65] << 8;
        ASSERT_LT(e, 3u);
        slices[e] = packet.substr(68);
      }
    }
    for (auto& [type, packet] : Packets(ours))
      if (type == std::string("PAR 2.0\0RecvSlic", 16)) mine[(uint8_t)packet[64]] = packet.substr(68);
    EXPECT_EQ(main, Packets(w.index)[0].second) << "main packet";
    for (uint32_t e = 0; e < 3; ++e) EXPECT_TRUE(slices[e] == mine[e]) << "exponent " << e;
  }
}
#else
TEST(Par2Writer, Par2VerifiesAndRepairsTheSplitsSets) {
  GTEST_SKIP() << "par2cmdline runs natively: the native build of this test runs it";
}
#endif

}  // namespace
