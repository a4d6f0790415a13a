// The split job's recovery parts: their bytes against a computation from the written parts in
// the test, their sizes and CRC-32s in the result, the progress of the work after the last part,
// and what a cancel or a failed write leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "crc32.h"
#include "package_format.h"
#include "recovery_code.h"
#include "splitter/engine/ChecksumFile.h"
#include "splitter/engine/CopyLoop.h"
#include "splitter/engine/JoinerPackage.h"
#include "splitter/engine/OwnOutputs.h"
#include "splitter/engine/PartSet.h"
#include "splitter/engine/Paths.h"
#include "splitter/engine/SplitJob.h"
#include "tests/common/tables.h"
#include "tests/engine/engine_test_util.h"

namespace {

using namespace enginetest;

using testcommon::Code;

uint32_t Crc(const std::string& bytes) {
  return testcommon::Crc().Update(0, bytes.data(), bytes.size());
}

// The r recovery parts of these data parts, computed over the whole range at once.
std::vector<std::string> ExpectedRecovery(const std::vector<std::string>& parts, int64_t partSize,
                                          int r) {
  recovery::Layout layout;
  layout.Set(static_cast<recovery::u32>(parts.size()), static_cast<recovery::u64>(partSize),
             parts.back().size());
  std::vector<std::string> out(r, std::string(layout.recoverySize, '\0'));
  recovery::u32 rows[recovery::kMaxRecoveryParts];
  recovery::u8* buffers[recovery::kMaxRecoveryParts];
  for (int j = 0; j < r; ++j) {
    rows[j] = static_cast<recovery::u32>(j);
    buffers[j] = reinterpret_cast<recovery::u8*>(&out[j][0]);
  }
  recovery::RecoveryWindow window;
  window.Set(0, layout.recoverySize, rows, static_cast<recovery::u32>(r), buffers);
  for (size_t i = 0; i < parts.size(); ++i)
    window.AddPart(Code(), layout, static_cast<recovery::u32>(i), 0, parts[i].data(),
                   parts[i].size());
  return out;
}

// Plain parity, byte by byte: what the first recovery part must hold whatever r is.
std::string Parity(const std::vector<std::string>& parts, size_t size) {
  std::string x(size, '\0');
  for (const std::string& p : parts)
    for (size_t i = 0; i < p.size(); ++i) x[i] ^= p[i];
  return x;
}

// Records the job's reports; cancels after `cancelAfter` windows (-1: never), and runs
// afterWindow (when set) after the first.
class RecoveryRecorder : public TSplitProgress {
 public:
  RecoveryRecorder(std::atomic<bool>& cancel, int cancelAfter)
      : cancel_(cancel), cancelAfter_(cancelAfter) {}
  void PartDone(int partsWritten, int64_t bytesLeft) override {
    parts.push_back(partsWritten);
    left.push_back(bytesLeft);
  }
  void RecoveryDone(int64_t bytesDone) override {
    recoveryDone.push_back(bytesDone);
    if (recoveryDone.size() == 1 && afterWindow) afterWindow();
    if (static_cast<int>(recoveryDone.size()) == cancelAfter_) cancel_ = true;
  }
  std::function<void()> afterWindow;
  std::vector<int> parts;
  std::vector<int64_t> left;
  std::vector<int64_t> recoveryDone;

 private:
  std::atomic<bool>& cancel_;
  int cancelAfter_;
};

struct Case {
  const char* name;
  int64_t size;
  int64_t partSize;
  int r;
  int64_t window;  // 0: the job's own
};

TEST(RecoverySplit, RecoveryPartsHoldTheCodeOfThePartsWrittenAndTheResultTheirSizesAndCrcs) {
  const int64_t B = engine::kCopyBuffer;
  const Case cases[] = {
      {"odd length, last part shorter, r = 1", 2501, 1000, 1, 0},
      {"odd length, last part shorter, r = 2", 2501, 1000, 2, 0},
      {"odd length, last part shorter, r = 3", 2501, 1000, 3, 0},
      {"odd length, last part shorter, r = 4", 2501, 1000, 4, 0},
      {"one part only", 777, 1000, 2, 0},
      {"odd part size, a last part of one byte", 3997, 999, 4, 0},
      {"parts of several copy buffers", 3 * B + 1, B + B / 2 + 1, 3, 0},
      {"several windows, a window not a multiple of the buffer", 300001, 70001, 3, 4096},
      {"several windows, each over several buffers", 5 * B, 2 * B, 2, B + B / 2 + 2},
      {"an odd window is taken as the next even size", 50001, 20001, 4, 999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    const std::string data = RandomBytes(static_cast<size_t>(c.size), 77);
    const std::string src = dir / "movie.avi";
    ASSERT_TRUE(WriteBytes(src, data));
    TSplitRequest request{src, dir.Path(), c.partSize, c.size};
    request.recoveryParts = c.r;
    request.recoveryWindow = c.window;
    std::atomic<bool> cancel{false};
    RecoveryRecorder recorder(cancel, -1);
    const TSplitResult result = TSplitJob(request).Run(&recorder, cancel);
    ASSERT_TRUE(result.Done()) << result.errorText;

    std::vector<std::string> parts;
    for (int i = 0; i < result.PartCount(); ++i) parts.push_back(ReadBytes(dir / PartName("movie.avi", i)));
    std::string joined;
    for (const std::string& p : parts) joined += p;
    ASSERT_EQ(data, joined) << "the parts are as without recovery parts";

    // As long as the longest part, rounded up to even bytes.
    size_t longest = 0;
    for (const std::string& p : parts) longest = p.size() > longest ? p.size() : longest;
    const size_t recoverySize = (longest + 1) & ~size_t{1};
    const std::vector<std::string> expected = ExpectedRecovery(parts, c.partSize, c.r);
    ASSERT_EQ(static_cast<size_t>(c.r), result.recovery.size());
    for (int j = 0; j < c.r; ++j) {
      SCOPED_TRACE("recovery part " + std::to_string(j + 1));
      const std::string written = ReadBytes(dir / RecoveryPartName("movie.avi", j));
      ASSERT_EQ(recoverySize, written.size());
      EXPECT_TRUE(written == expected[j]) << "the code's bytes";
      if (j == 0) {
        EXPECT_TRUE(written == Parity(parts, recoverySize)) << "plain parity";
      }
      EXPECT_EQ(static_cast<int64_t>(recoverySize), result.recovery[j].size);
      EXPECT_EQ(Crc(written), result.recovery[j].crc);
    }
    EXPECT_FALSE(Exists(dir / RecoveryPartName("movie.avi", c.r))) << "no more than r";

    // Reports after every run of a part: the parts finished and the bytes left, down to all
    // and none. The recovery work after every window, up to all of it.
    ASSERT_FALSE(recorder.parts.empty());
    for (size_t k = 1; k < recorder.parts.size(); ++k) {
      EXPECT_LE(recorder.parts[k - 1], recorder.parts[k]);
      EXPECT_GT(recorder.left[k - 1], recorder.left[k]);
    }
    EXPECT_EQ(result.PartCount(), recorder.parts.back());
    EXPECT_EQ(0, recorder.left.back());
    const int64_t w = c.window ? (c.window + 1) & ~int64_t{1} : static_cast<int64_t>(recoverySize);
    const size_t windows = static_cast<size_t>((recoverySize + w - 1) / w);
    if (windows == 1) {
      EXPECT_EQ(static_cast<size_t>(result.PartCount()), recorder.parts.size())
          << "one window: a report per part";
    }
    ASSERT_EQ(windows, recorder.recoveryDone.size()) << "one report per window";
    for (size_t k = 1; k < windows; ++k)
      EXPECT_LT(recorder.recoveryDone[k - 1], recorder.recoveryDone[k]);
    EXPECT_EQ(c.r * static_cast<int64_t>(recoverySize), RecoveryWorkBytes(request));
    EXPECT_EQ(RecoveryWorkBytes(request), recorder.recoveryDone.back());
  }
}

// The package of a split with r recovery parts carries them in its version 4 record (a count of
// 0 without them), before the time. The re-assembly's set counts them.
TEST(RecoverySplit, ThePackageRecordsItsRecoveryPartsBeforeTheTime) {
  const std::string stubText = "MZ" + std::string(500, '\x90');
  const std::vector<char> stub(stubText.begin(), stubText.end());
  for (int r : {0, 1, 2, 4}) {
    SCOPED_TRACE("r = " + std::to_string(r));
    TempFolder dir;
    const std::string src = dir / "movie.avi";
    ASSERT_TRUE(WriteBytes(src, RandomBytes(2501, 8)));
    TSplitRequest request{src, dir.Path(), 1000, 2501};
    request.recoveryParts = r;
    std::atomic<bool> cancel{false};
    const TSplitResult result = TSplitJob(request).Run(nullptr, cancel);
    ASSERT_TRUE(result.Done()) << result.errorText;
    std::vector<PartCheck> checks, recovery;
    for (const TPartInfo& p : result.parts) checks.push_back({uint64_t(p.size), p.crc});
    for (const TPartInfo& p : result.recovery) recovery.push_back({uint64_t(p.size), p.crc});
    WriteJoinerPackage(src, dir.Path(), result.PartCount(), stub, checks, recovery);

    const std::string package = ReadBytes(dir / "movie_.exe");
    const std::string list = "movie.avi|movie.000|movie.001|movie.002|";
    const size_t body = 16 + 12 * 3 + 8 + 12 * r + 8;
    ASSERT_EQ(stub.size() + body + 20 + list.size() + 12, package.size());
    const auto* at = reinterpret_cast<const pkg::u8*>(package.data()) + stub.size();
    EXPECT_EQ(body, pkg::GetLE32(at + body)) << "the footer's body length";
    EXPECT_EQ(4u, pkg::GetLE32(at + body + 4)) << "the version";
    EXPECT_EQ(pkg::kRecoveryScheme, pkg::GetLE32(at + 52));
    EXPECT_EQ(static_cast<pkg::u32>(r), pkg::GetLE32(at + 56));

    // Read back whole, its CRC-32 checked.
    TPackageContents contents;
    ASSERT_TRUE(ReadOwnPackage(
        package.size(),
        [&package](uint64_t offset, uint32_t length) {
          return offset >= package.size() ? std::string() : package.substr(offset, length);
        },
        contents));
    ASSERT_EQ(3u, contents.entries.size());
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(checks[i].size, contents.entries[i].size);
      EXPECT_EQ(checks[i].crc, contents.entries[i].crc);
    }
    ASSERT_EQ(static_cast<size_t>(r), contents.recovery.size());
    for (int j = 0; j < r; ++j) {
      EXPECT_EQ(1000u, contents.recovery[j].size);
      EXPECT_EQ(Crc(ReadBytes(dir / RecoveryPartName("movie.avi", j))), contents.recovery[j].crc);
    }

    // The engine's own re-assembly takes the package's set and checks the parts against it.
    std::vector<uint32_t> crcs;
    for (const PartCheck& c : checks) crcs.push_back(c.crc);
    WriteChecksumFile(src, dir.Path(), 2501, crcs);
    const std::string original = ReadBytes(src);
    ASSERT_TRUE(DeleteFileW(WinPath(src).c_str()));
    TPartSet set;
    ASSERT_TRUE(FindPartSet(dir / "movie_.exe", set));
    EXPECT_EQ(TSetCheck::kPackage, set.check);
    ASSERT_EQ(3u, set.request.parts.size());
    EXPECT_TRUE(set.request.parts[2].hasCrc);
    // The set knows the package's recovery parts, under the names the package looks for.
    ASSERT_EQ(static_cast<size_t>(r), set.recovery.size());
    for (int j = 0; j < r; ++j) {
      EXPECT_EQ(RecoveryPartName("movie.000", j), set.recovery[j].name);
      EXPECT_EQ(1000, set.recovery[j].size);
      EXPECT_TRUE(set.recovery[j].hasCrc);
      EXPECT_EQ(contents.recovery[j].crc, set.recovery[j].crc);
    }
    const TJoinResult joined = TJoinJob(set.request).Run(nullptr, cancel);
    EXPECT_TRUE(joined.Done()) << joined.errorText;
    EXPECT_TRUE(original == ReadBytes(src));

    // Found from the first part or the checksum file, the package beside them still counts its
    // recovery parts; without the package nothing counts any.
    const struct {
      const char* chosen;
      const char* removedFirst;
      TSetCheck check;
      int recovery;
    } finds[] = {
        {"movie.000", nullptr, TSetCheck::kPackage, r},
        {"movie.sfv", nullptr, TSetCheck::kPackage, r},
        {"movie.sfv", "movie_.exe", TSetCheck::kChecksumFile, 0},
        {"movie.000", "movie.sfv", TSetCheck::kSizesOnly, 0},
    };
    for (const auto& f : finds) {
      SCOPED_TRACE(f.chosen);
      if (f.removedFirst) {
        ASSERT_TRUE(DeleteFileW(WinPath(dir / f.removedFirst).c_str()));
      }
      ASSERT_TRUE(FindPartSet(dir / f.chosen, set));
      EXPECT_EQ(f.check, set.check);
      EXPECT_EQ(static_cast<size_t>(f.recovery), set.recovery.size());
    }
  }
}

// The recovery work is the recovery parts written, as long as the longest stretch of recovery
// offsets, counted part by part: above kMaxColumns parts the parts are dealt to the columns in
// rounds, each round further along the recovery offsets.
TEST(RecoverySplit, TheRecoveryWorkIsTheRecoveryPartsOverEveryRound) {
  const struct {
    int64_t total, partSize;
    int r;
  } cases[] = {
      {2501, 1000, 2},     {300001, 70001, 3}, {131069, 1, 1},           {131069, 1, 4},
      {3 * 65532 + 1, 3, 2}, {65532 * 5, 5, 1}, {int64_t{100} << 20, 1 << 20, 4},
  };
  for (const auto& c : cases) {
    TSplitRequest request{"x", "y\\", c.partSize, c.total};
    request.recoveryParts = c.r;
    const int64_t n = (c.total + c.partSize - 1) / c.partSize;
    const int64_t columns = n < recovery::kMaxColumns ? n : recovery::kMaxColumns;
    const int64_t stride = (c.partSize + 1) & ~int64_t{1};
    int64_t recoverySize = 0;
    for (int64_t i = 0; i < n; ++i) {
      const int64_t base = (i / columns) * stride;
      const int64_t length = i + 1 == n ? c.total - i * c.partSize : c.partSize;
      recoverySize = std::max(recoverySize, base + ((length + 1) & ~int64_t{1}));
    }
    EXPECT_EQ(c.r * recoverySize, RecoveryWorkBytes(request))
        << c.total << " " << c.partSize << " r=" << c.r;
  }
}

TEST(RecoverySplit, WithoutRecoveryPartsNoneIsWrittenNorReported) {
  TempFolder dir;
  const std::string src = dir / "movie.avi";
  ASSERT_TRUE(WriteBytes(src, RandomBytes(2501, 5)));
  std::atomic<bool> cancel{false};
  RecoveryRecorder recorder(cancel, -1);
  const TSplitResult result = TSplitJob({src, dir.Path(), 1000, 2501}).Run(&recorder, cancel);
  ASSERT_TRUE(result.Done()) << result.errorText;
  EXPECT_TRUE(result.recovery.empty());
  EXPECT_TRUE(recorder.recoveryDone.empty());
  EXPECT_EQ(0, RecoveryWorkBytes({src, dir.Path(), 1000, 2501}));
  for (int j = 0; j < kMaxSplitRecoveryParts; ++j)
    EXPECT_FALSE(Exists(dir / RecoveryPartName("movie.avi", j)));
}

TEST(RecoverySplit, TheWindowsTakeAtMost64MiBWhateverThePartSize) {
  const struct {
    int r;
    int64_t recoverySize;
    int64_t window;
  } cases[] = {
      {1, 1000, 1000},
      {2, 1001, 1002},
      {1, int64_t{100} << 20, int64_t{16} << 20},
      {3, (int64_t{16} << 20) - 1, int64_t{16} << 20},
      {4, int64_t{1} << 40, int64_t{16} << 20},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.window, RecoveryWindowBytes(c.r, c.recoverySize)) << c.r << " " << c.recoverySize;
    EXPECT_LE(c.r * RecoveryWindowBytes(c.r, c.recoverySize), int64_t{64} << 20);
  }
}

// A cancel or a failure at any stage leaves neither a part nor a recovery part, and the job lists
// every file it created as removed. 5 parts (4 of 70,001 bytes and one of 19,997), 70,002 bytes
// of recovery in windows of 20,000: the first window writes 20,000 bytes of each long part, the
// short part whole, then 20,000 bytes of each recovery part; the next ones 20,000 of each long
// part, then of each recovery part.
TEST(RecoverySplit, ACancelOrAFailedWriteRemovesTheRecoveryPartsWithTheParts) {
  const int64_t size = 300001, partSize = 70001;
  const int64_t firstRuns = 4 * 20000 + 19997;
  const struct {
    const char* name;
    int cancelAfterWindows;  // -1: no cancel
    int64_t writeBudget;     // bytes written before the disk is full; -1: no limit
    int partsListed;         // parts among the removed
    int recoveryListed;      // recovery parts among the removed (finished or not)
    const char* failedFile;  // null: cancelled
  } cases[] = {
      {"cancelled after the first window", 1, -1, 5, 2, nullptr},
      {"cancelled after the second window", 2, -1, 5, 2, nullptr},
      {"the disk full at the third part's first run", -1, 2 * 20000 + 100, 2, 0, "movie.002"},
      {"the disk full at the first recovery part", -1, firstRuns + 100, 5, 2, "movie.rec1"},
      {"the disk full at a part's second run", -1, firstRuns + 40000 + 100, 5, 2, "movie.000"},
      {"the disk full at a later window of a recovery part", -1,
       firstRuns + 40000 + 80000 + 20000 + 100, 5, 2, "movie.rec2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    const std::string src = dir / "movie.avi";
    ASSERT_TRUE(WriteBytes(src, RandomBytes(static_cast<size_t>(size), 9)));
    TSplitRequest request{src, dir.Path(), partSize, size};
    request.recoveryParts = 2;
    request.recoveryWindow = 20000;
    std::atomic<bool> cancel{false};
    RecoveryRecorder recorder(cancel, c.cancelAfterWindows);
    TSplitResult result;
    {
      std::unique_ptr<FullDiskAfter> full;
      if (c.writeBudget >= 0) full.reset(new FullDiskAfter(c.writeBudget));
      result = TSplitJob(request).Run(&recorder, cancel);
    }
    EXPECT_EQ(c.failedFile != nullptr, result.failed) << result.errorText;
    EXPECT_EQ(c.failedFile == nullptr, result.cancelled);
    if (c.failedFile) {
      EXPECT_EQ(dir / c.failedFile, result.failedPath);
    }
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(Exists(dir / PartName("movie.avi", i))) << i;
    for (int j = 0; j < 4; ++j) EXPECT_FALSE(Exists(dir / RecoveryPartName("movie.avi", j))) << j;
    ASSERT_EQ(static_cast<size_t>(c.partsListed + c.recoveryListed), result.removed.size());
    EXPECT_EQ(dir / "movie.000", result.removed[0]) << "the parts first";
    if (c.recoveryListed) {
      EXPECT_EQ(dir / "movie.rec2", result.removed.back());
    }
    EXPECT_TRUE(result.notRemoved.empty());
    EXPECT_TRUE(result.parts.empty()) << "no long part was finished";
    EXPECT_TRUE(result.recovery.empty());
    EXPECT_TRUE(Exists(src));
  }
}

// Between two runs of a part another program deletes it, or writes to it: the split fails naming
// it, rather than write a part the record does not describe.
TEST(RecoverySplit, APartChangedBetweenItsRunsFailsTheSplitNamingIt) {
  const struct {
    const char* name;
    std::function<void(const std::string&)> change;
    const char* text;
  } cases[] = {
      {"deleted", [](const std::string& part) { DeleteFileW(WinPath(part).c_str()); },
       "Cannot open file"},
      {"lengthened",
       [](const std::string& part) { WriteBytes(part, ReadBytes(part) + "more"); },
       "was changed by another program"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    const std::string src = dir / "movie.avi";
    ASSERT_TRUE(WriteBytes(src, RandomBytes(300001, 10)));
    TSplitRequest request{src, dir.Path(), 70001, 300001};
    request.recoveryParts = 1;
    request.recoveryWindow = 20000;
    std::atomic<bool> cancel{false};
    RecoveryRecorder recorder(cancel, -1);
    const std::string part = dir / "movie.002";
    recorder.afterWindow = [&] { c.change(part); };
    const TSplitResult result = TSplitJob(request).Run(&recorder, cancel);
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(part, result.failedPath);
    EXPECT_NE(std::string::npos, result.errorText.find("movie.002")) << result.errorText;
    EXPECT_NE(std::string::npos, result.errorText.find(c.text)) << result.errorText;
    EXPECT_FALSE(Exists(dir / "movie.rec1"));
    EXPECT_FALSE(Exists(dir / "movie.000"));
    EXPECT_FALSE(Exists(part));
  }
}

TEST(RecoverySplit, ACancelDuringTheCopyWritesNoRecoveryPart) {
  TempFolder dir;
  const std::string src = dir / "movie.avi";
  ASSERT_TRUE(WriteBytes(src, RandomBytes(2501, 6)));
  TSplitRequest request{src, dir.Path(), 1000, 2501};
  request.recoveryParts = 3;
  std::atomic<bool> cancel{true};
  const TSplitResult result = TSplitJob(request).Run(nullptr, cancel);
  EXPECT_TRUE(result.cancelled);
  EXPECT_TRUE(result.recovery.empty());
  for (int j = 0; j < 3; ++j) EXPECT_FALSE(Exists(dir / RecoveryPartName("movie.avi", j)));
}

TEST(RecoverySplit, ARecoveryCountOutOfRangeIsRefusedBeforeAnythingIsWritten) {
  for (int r : {-1, 5}) {
    TempFolder dir;
    const std::string src = dir / "movie.avi";
    ASSERT_TRUE(WriteBytes(src, RandomBytes(2501, 6)));
    TSplitRequest request{src, dir.Path(), 1000, 2501};
    request.recoveryParts = r;
    std::atomic<bool> cancel{false};
    const TSplitResult result = TSplitJob(request).Run(nullptr, cancel);
    EXPECT_TRUE(result.failed) << r;
    EXPECT_FALSE(Exists(dir / "movie.000")) << r;
  }
}

}  // namespace
