// The split job on its own, without any window: run on the test's thread, its progress
// recorded through the receiver, cancelled through its flag.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "splitter/engine/CopyLoop.h"
#include "splitter/engine/Paths.h"
#include "splitter/engine/SplitJob.h"
#include "tests/engine/engine_test_util.h"

namespace {

using namespace enginetest;

// What a job reported.
struct Outcome {
  std::vector<int64_t> progress;       // bytes left at each progress report
  std::vector<int64_t> partsAtReport;  // parts written at each progress report
  std::vector<DWORD> progressThreads;
  bool failed = false;
  bool cancelled = false;
  std::string errorText;
  std::string failedPath;
  DWORD errorCode = 0;
  bool sourceChanged = false;
  int64_t bytesLeftAtEnd = -1;
  std::vector<int64_t> partSizes;  // the result's per-part list
  std::vector<std::string> removed;
  std::vector<std::string> notRemoved;
};

// Records every report; sets cancel once `cancelAfterParts` parts are done (-1: never).
class Recorder : public TSplitProgress {
 public:
  Recorder(Outcome& o, std::atomic<bool>& cancel, int cancelAfterParts)
      : o_(o), cancel_(cancel), cancelAfterParts_(cancelAfterParts) {}
  void PartDone(int partsWritten, int64_t bytesLeft) override {
    o_.progress.push_back(bytesLeft);
    o_.partsAtReport.push_back(partsWritten);
    o_.progressThreads.push_back(GetCurrentThreadId());
    if (partsWritten == cancelAfterParts_) cancel_ = true;
  }

 private:
  Outcome& o_;
  std::atomic<bool>& cancel_;
  int cancelAfterParts_;
};

Outcome RunSplit(const std::string& source, const std::string& folder, int64_t partSize,
                 int64_t total, std::atomic<bool>* cancelFlag = nullptr,
                 int cancelAfterParts = -1) {
  Outcome o;
  std::atomic<bool> ownFlag{false};
  std::atomic<bool>& cancel = cancelFlag ? *cancelFlag : ownFlag;
  Recorder recorder(o, cancel, cancelAfterParts);
  const TSplitResult r = TSplitJob({source, folder, partSize, total}).Run(&recorder, cancel);
  o.failed = r.failed;
  o.cancelled = r.cancelled;
  o.errorText = r.errorText;
  o.failedPath = r.failedPath;
  o.errorCode = r.errorCode;
  o.sourceChanged = r.sourceChanged;
  o.removed = r.removed;
  o.notRemoved = r.notRemoved;
  o.bytesLeftAtEnd = total;
  for (const TPartInfo& part : r.parts) {
    o.partSizes.push_back(part.size);
    o.bytesLeftAtEnd -= part.size;
  }
  EXPECT_EQ(o.partsAtReport.size(), r.parts.size()) << "one report per finished part";
  return o;
}

std::string Source(const TempFolder& dir, const std::string& name, const std::string& bytes) {
  std::string path = dir / name;
  EXPECT_TRUE(WriteBytes(path, bytes));
  return path;
}

// Each part is the next slice of the file, named from the file's name, in the save folder
// (the source's own or another), and no part follows the last.
TEST(SplitJob, PartsAreTheFileInOrderUnderTheirNames) {
  const struct {
    const char* what;
    const char* name;
    int64_t size, partSize;
    int parts;
    std::vector<std::string> last;  // the names of the last parts, in order
    const char* beyond;             // a name no part may have
    bool otherFolder;               // the save folder is not the source's
  } cases[] = {
      {"2,500 bytes at 1,000", "movie.avi", 2500, 1000, 3,
       {"movie.000", "movie.001", "movie.002"}, "movie.003", false},
      {"an exact multiple: no empty part", "movie.avi", 3000, 1000, 3,
       {"movie.000", "movie.001", "movie.002"}, "movie.003", false},
      {"zero bytes: no part", "empty.dat", 0, 1000, 0, {}, "empty.000", false},
      {"after 999, four digits", "data.bin", 1001, 1, 1001, {"data.999", "data.1000"}, "data.1001",
       false},
      {"no extension", "README", 10, 4, 3, {"README.000", "README.001", "README.002"}, "README.003",
       false},
      {"several dots: the last one's extension goes", "a.tar.gz", 10, 6, 2,
       {"a.tar.000", "a.tar.001"}, "a.tar.gz.000", false},
      {"another save folder", "movie.avi", 2500, 1000, 3, {"movie.000", "movie.001", "movie.002"},
       "movie.003", true},
  };
  uint32_t seed = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    TempFolder other;
    const TempFolder& out = c.otherFolder ? other : dir;
    const std::string data = RandomBytes(c.size, seed++);
    const Outcome o = RunSplit(Source(dir, c.name, data), out.Path(), c.partSize, c.size);
    EXPECT_FALSE(o.failed) << o.errorText;
    EXPECT_EQ((size_t)c.parts, o.partSizes.size());
    EXPECT_EQ((size_t)c.parts, o.progress.size());
    EXPECT_EQ(0, o.bytesLeftAtEnd);
    for (size_t k = 0; k < c.last.size(); ++k) {
      const int64_t index = c.parts - (int64_t)c.last.size() + (int64_t)k;
      EXPECT_EQ(data.substr(index * c.partSize, c.partSize), ReadBytes(out / c.last[k]))
          << c.last[k];
    }
    EXPECT_FALSE(Exists(out / c.beyond));
    if (c.otherFolder) {
      EXPECT_FALSE(Exists(dir / c.last[0])) << "a part in the source's folder";
    }
  }
}

TEST(SplitJob, ProgressOncePerPartInOrderOnTheJobsThreadWithBytesLeft) {
  TempFolder dir;
  std::string src = Source(dir, "movie.avi", RandomBytes(2500, 3));
  Outcome o = RunSplit(src, dir.Path(), 1000, 2500);
  EXPECT_EQ((std::vector<int64_t>{1500, 500, 0}), o.progress);
  EXPECT_EQ((std::vector<int64_t>{1, 2, 3}), o.partsAtReport);
  for (DWORD id : o.progressThreads) EXPECT_EQ(GetCurrentThreadId(), id);
  EXPECT_EQ((std::vector<int64_t>{1000, 1000, 500}), o.partSizes);
}

TEST(SplitJob, ExistingPartsAreOverwritten) {
  TempFolder dir;
  const std::string data = RandomBytes(1500, 8);
  std::string src = Source(dir, "movie.avi", data);
  ASSERT_TRUE(WriteBytes(dir / "movie.000", RandomBytes(5000, 9)));
  ASSERT_TRUE(WriteBytes(dir / "movie.001", RandomBytes(7000, 10)));
  Outcome o = RunSplit(src, dir.Path(), 1000, 1500);
  EXPECT_FALSE(o.failed) << o.errorText;
  EXPECT_EQ(data.substr(0, 1000), ReadBytes(dir / "movie.000"));
  EXPECT_EQ(data.substr(1000), ReadBytes(dir / "movie.001"));
}

TEST(SplitJob, LargeFileThroughManyBuffersIsCopiedExactly) {
  // Each part two buffers, the second one short: the part size is not a multiple of the buffer.
  TempFolder dir;
  const int64_t part = engine::kCopyBuffer + 77777;
  const std::string data = RandomBytes(4 * part + 12345, 12);
  std::string src = Source(dir, "big.bin", data);
  Outcome o = RunSplit(src, dir.Path(), part, (int64_t)data.size());
  EXPECT_FALSE(o.failed) << o.errorText;
  std::string joined;
  for (int i = 0; i < 5; ++i) joined += ReadBytes(dir / PartName("big.bin", i));
  EXPECT_FALSE(Exists(dir / "big.005"));
  EXPECT_EQ(part, FileSize(dir / "big.003"));
  EXPECT_EQ((int64_t)data.size() - 4 * part, FileSize(dir / "big.004"));
  EXPECT_TRUE(joined == data) << "the parts do not rebuild the file";
}

TEST(SplitJob, PartSizeAbove2To31LargerThanTheFileGivesOnePart) {
  TempFolder dir;
  const std::string data = RandomBytes(5000, 13);
  std::string src = Source(dir, "movie.avi", data);
  for (int64_t part : {(int64_t(1) << 31) + 7, int64_t(4294967295LL), int64_t(1) << 40}) {
    Outcome o = RunSplit(src, dir.Path(), part, 5000);
    EXPECT_FALSE(o.failed) << o.errorText;
    EXPECT_EQ(data, ReadBytes(dir / "movie.000")) << part;
    EXPECT_FALSE(Exists(dir / "movie.001")) << part;
    EXPECT_EQ((std::vector<int64_t>{0}), o.progress);
  }
}

TEST(SplitJob, PartThatCannotBeCreatedStopsTheJobAndIsReported) {
  TempFolder dir;
  const std::string data = RandomBytes(2500, 14);
  std::string src = Source(dir, "movie.avi", data);
  ASSERT_TRUE(CreateDirectoryA((dir / "movie.001").c_str(), nullptr));
  Outcome o = RunSplit(src, dir.Path(), 1000, 2500);
  EXPECT_TRUE(o.failed);
  EXPECT_EQ(dir / "movie.001", o.failedPath);
  EXPECT_NE(std::string::npos, o.errorText.find("movie.001")) << o.errorText;
  EXPECT_NE(0u, o.errorCode);
  EXPECT_FALSE(Exists(dir / "movie.000")) << "a part of an unfinished set was left";
  EXPECT_EQ((std::vector<std::string>{dir / "movie.000"}), o.removed);
  EXPECT_TRUE(IsFolder(dir / "movie.001")) << "the folder in the part's place was touched";
  EXPECT_FALSE(Exists(dir / "movie.002")) << "the job went on after the failure";
  EXPECT_EQ((std::vector<int64_t>{1500}), o.progress);
  EXPECT_EQ(1500, o.bytesLeftAtEnd);
}

TEST(SplitJob, FailureWhileTheReaderIsAheadStopsBothThreads) {
  TempFolder dir;
  const std::string data = RandomBytes(4 * 1024 * 1024, 15);
  std::string src = Source(dir, "big.bin", data);
  ASSERT_TRUE(CreateDirectoryA((dir / "big.002").c_str(), nullptr));
  Outcome o = RunSplit(src, dir.Path(), 1024 * 1024, (int64_t)data.size());
  EXPECT_TRUE(o.failed);
  EXPECT_EQ(dir / "big.002", o.failedPath);
  EXPECT_FALSE(Exists(dir / "big.000"));
  EXPECT_FALSE(Exists(dir / "big.001"));
  EXPECT_FALSE(Exists(dir / "big.003"));
  EXPECT_EQ(2u, o.removed.size());
}

TEST(SplitJob, MissingSourceIsReportedWithItsPath) {
  TempFolder dir;
  Outcome o = RunSplit(dir / "nothing.avi", dir.Path(), 1000, 2500);
  EXPECT_TRUE(o.failed);
  EXPECT_EQ(dir / "nothing.avi", o.failedPath);
  EXPECT_NE(std::string::npos, o.errorText.find("nothing.avi")) << o.errorText;
  EXPECT_FALSE(Exists(dir / "nothing.000"));
  EXPECT_TRUE(o.progress.empty());
}

TEST(SplitJob, SourceOfAnotherSizeThanPlannedHasChangedAndNothingIsWritten) {
  // The window planned the parts from the size it read at the click; a file that has grown or
  // shrunk since is not the one planned.
  for (int64_t planned : {2400, 2600}) {
    TempFolder dir;
    const std::string data = RandomBytes(2500, 16);
    std::string src = Source(dir, "movie.avi", data);
    Outcome o = RunSplit(src, dir.Path(), 1000, planned);
    EXPECT_TRUE(o.failed) << planned;
    EXPECT_TRUE(o.sourceChanged) << planned;
    EXPECT_EQ(src, o.failedPath);
    EXPECT_NE(std::string::npos, o.errorText.find("changed while it was split")) << o.errorText;
    EXPECT_FALSE(Exists(dir / "movie.000"));
    EXPECT_TRUE(o.progress.empty());
    EXPECT_EQ(data, ReadBytes(src));
  }
}

// Parts of three copy buffers (three writes each), the last one short.
const int64_t kPart = 2 * engine::kCopyBuffer + 1000;

// Write seam that, at the job's `at`-th write, changes the source as another program would:
// appends to it, or rewrites a byte in place (the same size, a new last-write time).
enum class Change { kAppend, kRewriteInPlace };
std::atomic<int> g_writesUntilChange{0};
std::string g_changedSource;
Change g_change = Change::kAppend;

BOOL WINAPI ChangingWrite(HANDLE h, LPCVOID p, DWORD n, LPDWORD done, LPOVERLAPPED o) {
  if (--g_writesUntilChange == 0) {
    HANDLE other = CreateFileW(WinPath(g_changedSource).c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                               nullptr);
    if (other != INVALID_HANDLE_VALUE) {
      DWORD wrote = 0;
      if (g_change == Change::kAppend) SetFilePointer(other, 0, nullptr, FILE_END);
      WriteFile(other, "new bytes", 9, &wrote, nullptr);
      if (g_change == Change::kRewriteInPlace) {
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        SetFileTime(other, nullptr, nullptr, &now);
      }
      CloseHandle(other);
    }
  }
  return WriteFile(h, p, n, done, o);
}

TEST(SplitJob, SourceWrittenToDuringTheSplitFailsAndLeavesNothing) {
  const struct {
    const char* what;
    Change change;
    int atWrite;
  } cases[] = {
      {"appended to during part 0", Change::kAppend, 2},
      {"appended to during the last part", Change::kAppend, 8},
      {"rewritten in place (same size)", Change::kRewriteInPlace, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    const std::string data = RandomBytes(3 * kPart, 28);
    std::string src = Source(dir, "download.bin", data);
    // An old time stamp, so that any write gives it a new one on every file system.
    FILETIME old = {0x2A3B4C5D, 0x01D00000};
    {
      HANDLE f = CreateFileW(WinPath(src).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                             OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(INVALID_HANDLE_VALUE, f);
      SetFileTime(f, nullptr, nullptr, &old);
      CloseHandle(f);
    }
    g_changedSource = src;
    g_change = c.change;
    g_writesUntilChange = c.atWrite;
    engine::SetWriteFileSeam(ChangingWrite);
    Outcome o = RunSplit(src, dir.Path(), kPart, (int64_t)data.size());
    engine::SetWriteFileSeam(nullptr);
    EXPECT_TRUE(o.failed);
    EXPECT_TRUE(o.sourceChanged);
    EXPECT_EQ(src, o.failedPath);
    EXPECT_NE(std::string::npos, o.errorText.find("changed while it was split")) << o.errorText;
    EXPECT_NE(std::string::npos, o.errorText.find("download.bin")) << o.errorText;
    for (const char* part : {"download.000", "download.001", "download.002"})
      EXPECT_FALSE(Exists(dir / part)) << part << " was left";
    EXPECT_EQ(3u, o.removed.size()) << "every part written is removed";
    EXPECT_TRUE(o.notRemoved.empty());
  }
}

TEST(SplitJob, SourceReadButNotWrittenByOthersIsSplit) {
  // Only a change of size or time counts: a reader beside the job changes nothing.
  TempFolder dir;
  const std::string data = RandomBytes(2500, 29);
  std::string src = Source(dir, "movie.avi", data);
  HANDLE reader = CreateFileW(WinPath(src).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, reader);
  char buffer[100];
  DWORD got = 0;
  ReadFile(reader, buffer, sizeof buffer, &got, nullptr);
  Outcome o = RunSplit(src, dir.Path(), 1000, 2500);
  CloseHandle(reader);
  EXPECT_FALSE(o.failed) << o.errorText;
  EXPECT_FALSE(o.sourceChanged);
  EXPECT_EQ(data.substr(2000), ReadBytes(dir / "movie.002"));
}

TEST(SplitJob, FullDiskDuringAPartStopsThereAndRemovesEveryPartWritten) {
  TempFolder dir;
  const std::string data = RandomBytes(300000, 17);
  std::string src = Source(dir, "movie.avi", data);
  Outcome o;
  {
    FullDiskAfter full(100000 + 100000 + 5000);  // part 2 fails after 5,000 bytes
    o = RunSplit(src, dir.Path(), 100000, 300000);
  }
  EXPECT_TRUE(o.failed);
  EXPECT_EQ(dir / "movie.002", o.failedPath);
  EXPECT_EQ((DWORD)ERROR_DISK_FULL, o.errorCode);
  EXPECT_FALSE(Exists(dir / "movie.000"));
  EXPECT_FALSE(Exists(dir / "movie.001"));
  EXPECT_FALSE(Exists(dir / "movie.002")) << "the incomplete part was left";
  EXPECT_EQ((std::vector<std::string>{dir / "movie.000", dir / "movie.001"}), o.removed);
  EXPECT_EQ(2u, o.progress.size());
  EXPECT_EQ((std::vector<int64_t>{100000, 100000}), o.partSizes);
}

TEST(SplitJob, SourceIsReadWhileOthersHoldItOpenForWriting) {
  TempFolder dir;
  const std::string data = RandomBytes(2500, 18);
  std::string src = Source(dir, "movie.avi", data);
  HANDLE other =
      CreateFileA(src.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, other);
  Outcome o = RunSplit(src, dir.Path(), 1000, 2500);
  CloseHandle(other);
  EXPECT_FALSE(o.failed) << o.errorText;
  EXPECT_EQ(data.substr(2000), ReadBytes(dir / "movie.002"));
}

TEST(SplitJob, SourceNamedAsItsOwnFirstPartCannotBeSplitIntoItsFolder) {
  // x.000's part 0 is x.000 itself: parts are created without sharing, so it cannot be.
  TempFolder dir;
  const std::string data = RandomBytes(2500, 19);
  std::string src = Source(dir, "x.000", data);
  Outcome o = RunSplit(src, dir.Path(), 1000, 2500);
  EXPECT_TRUE(o.failed);
  EXPECT_EQ(dir / "x.000", o.failedPath);
  EXPECT_EQ(data, ReadBytes(src)) << "the source was damaged";
  EXPECT_FALSE(Exists(dir / "x.001"));
}

TEST(SplitJob, AnOlderPartInUseIsNeitherReplacedNorDeleted) {
  // Part 1's name is held open without sharing by another program: the job cannot create it
  // and must not delete it either.
  TempFolder dir;
  const std::string data = RandomBytes(2500, 26);
  std::string src = Source(dir, "movie.avi", data);
  const std::string other = RandomBytes(700, 27);
  ASSERT_TRUE(WriteBytes(dir / "movie.001", other));
  HANDLE held = CreateFileA((dir / "movie.001").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  Outcome o = RunSplit(src, dir.Path(), 1000, 2500);
  CloseHandle(held);
  EXPECT_TRUE(o.failed);
  EXPECT_EQ(dir / "movie.001", o.failedPath);
  EXPECT_EQ(other, ReadBytes(dir / "movie.001"));
  EXPECT_FALSE(Exists(dir / "movie.000"));
}

// ---- Cancellation ----

// Write seam that lets `budget` bytes through, then sets the job's cancel flag and goes on
// writing: the job must notice the flag before its next buffer.
std::atomic<int64_t> g_cancelBudget{0};
std::atomic<bool>* g_cancelFlag = nullptr;

BOOL WINAPI CancellingWrite(HANDLE h, LPCVOID p, DWORD n, LPDWORD done, LPOVERLAPPED o) {
  if ((g_cancelBudget -= n) <= 0) *g_cancelFlag = true;
  return WriteFile(h, p, n, done, o);
}

TEST(SplitJob, CancelledMidPartRemovesThatPartAndTheFinishedOnes) {
  TempFolder dir;
  const int64_t size = 3 * kPart + kPart / 3;
  const std::string data = RandomBytes(size, 20);
  std::string src = Source(dir, "movie.avi", data);
  std::atomic<bool> cancel{false};
  g_cancelFlag = &cancel;
  g_cancelBudget = 2 * kPart + kPart / 3;  // a third of the way into part 2
  engine::SetWriteFileSeam(CancellingWrite);
  Outcome o = RunSplit(src, dir.Path(), kPart, size, &cancel);
  engine::SetWriteFileSeam(nullptr);
  EXPECT_TRUE(o.cancelled);
  EXPECT_FALSE(o.failed) << o.errorText;
  EXPECT_FALSE(Exists(dir / "movie.000"));
  EXPECT_FALSE(Exists(dir / "movie.001"));
  EXPECT_FALSE(Exists(dir / "movie.002")) << "the unfinished part was left";
  EXPECT_EQ(2u, o.removed.size());
  EXPECT_FALSE(Exists(dir / "movie.003"));
  EXPECT_EQ((std::vector<int64_t>{kPart, kPart}), o.partSizes);
  EXPECT_EQ((std::vector<int64_t>{size - kPart, size - 2 * kPart}), o.progress);
  EXPECT_EQ(data, ReadBytes(src)) << "the source was touched";
}

TEST(SplitJob, CancelBetweenPartsStopsBeforeTheNextPartHasData) {
  TempFolder dir;
  const std::string data = RandomBytes(2500, 21);
  std::string src = Source(dir, "movie.avi", data);
  std::atomic<bool> cancel{false};
  Outcome o = RunSplit(src, dir.Path(), 1000, 2500, &cancel, 1);  // set in the first report
  EXPECT_TRUE(o.cancelled);
  EXPECT_FALSE(o.failed);
  EXPECT_FALSE(Exists(dir / "movie.000"));
  EXPECT_FALSE(Exists(dir / "movie.001"));
  EXPECT_EQ((std::vector<int64_t>{1000}), o.partSizes);
  EXPECT_EQ(1500, o.bytesLeftAtEnd);
}

TEST(SplitJob, CancelledBeforeItStartsWritesNothing) {
  TempFolder dir;
  std::string src = Source(dir, "movie.avi", RandomBytes(2500, 22));
  std::atomic<bool> cancel{true};
  Outcome o = RunSplit(src, dir.Path(), 1000, 2500, &cancel);
  EXPECT_TRUE(o.cancelled);
  EXPECT_FALSE(Exists(dir / "movie.000"));
  EXPECT_TRUE(o.progress.empty());
}

TEST(SplitJob, CancelledWhileAnOlderPartOfTheSameNameExistsLeavesNoHalfPart) {
  // A part of an earlier split under the name being written is replaced, then deleted with
  // the unfinished part: what is left never looks like a complete part.
  TempFolder dir;
  const std::string data = RandomBytes(2 * kPart, 23);
  std::string src = Source(dir, "movie.avi", data);
  ASSERT_TRUE(WriteBytes(dir / "movie.001", RandomBytes(300000, 24)));
  std::atomic<bool> cancel{false};
  g_cancelFlag = &cancel;
  g_cancelBudget = kPart + kPart / 3;  // a third of the way into part 1
  engine::SetWriteFileSeam(CancellingWrite);
  Outcome o = RunSplit(src, dir.Path(), kPart, 2 * kPart, &cancel);
  engine::SetWriteFileSeam(nullptr);
  EXPECT_TRUE(o.cancelled);
  EXPECT_FALSE(Exists(dir / "movie.000"));
  EXPECT_FALSE(Exists(dir / "movie.001"));
}

// ---- Without windows ----

TEST(SplitJob, RunsWithoutTheWindowLibrary) {
  // Nothing this program runs (the job, both writers) needs a window: the system's window
  // library was never loaded into it.
  TempFolder dir;
  std::string src = Source(dir, "movie.avi", RandomBytes(2500, 25));
  EXPECT_FALSE(RunSplit(src, dir.Path(), 1000, 2500).failed);
  EXPECT_EQ(nullptr, GetModuleHandleW(L"user32.dll"));
}

}  // namespace
