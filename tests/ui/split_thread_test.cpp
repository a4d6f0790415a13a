// TSplitThread, the split job on a worker thread of the window: created suspended, progress and
// end notification in the main thread, frees itself, cancelled by Terminate.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "splitter/forms/Thread.h"
#include "splitter/ui/SplitThread.h"
#include "tests/common/random_bytes.h"
#include "tests/engine/engine_test_util.h"
#include "tests/common/pump.h"

namespace {

using namespace enginetest;

using testcommon::PumpUntil;

// Filled in by the job's handlers and destructor, and so still readable once the job has freed
// itself.
struct Outcome {
  bool ended = false;
  bool deleted = false;
  DWORD endThread = 0;
  std::vector<int64_t> progress;
  std::vector<int> partsAtReport;
  std::vector<DWORD> progressThreads;
  TSplitResult result;
};

// A split thread that says when it is freed.
class ProbeJob : public TSplitThread {
 public:
  ProbeJob(const std::string& src, const std::string& folder, int64_t part, int64_t total,
           Outcome* o, int recoveryParts = 0)
      : TSplitThread(src, folder, part, total, recoveryParts), o_(o) {}
  // Writes through the pointer, so the Outcome must outlive the job. The flag is the sign that no
  // more writes from the job will follow.
  ~ProbeJob() override { o_->deleted = true; }

 private:
  // Not owned; it belongs to the test or to RunJob.
  Outcome* o_;
};

// Starts a job; onProgress (may be empty) runs after the recording of each report.
Outcome RunJob(const std::string& src, const std::string& folder, int64_t part, int64_t total,
            std::function<void(TSplitThread*)> onProgress = nullptr) {
  Outcome o;
  // The job is created suspended, so both handlers are in place before the worker can report
  // anything.
  auto* job = new ProbeJob(src, folder, part, total, &o);
  EXPECT_TRUE(job->FreeOnTerminate);
  job->OnProgress = [&o, onProgress](TSplitThread* j) {
    o.progress.push_back(j->BytesLeft());
    o.partsAtReport.push_back(j->PartsWritten());
    o.progressThreads.push_back(GetCurrentThreadId());
    // Calling an empty std::function throws, hence the check.
    if (onProgress) onProgress(j);
  };
  job->OnTerminate = [&o](TThread* t) {
    o.ended = true;
    o.endThread = GetCurrentThreadId();
    // The result is copied out here because the job deletes itself after this handler, and the
    // pointer must not be used after that.
    o.result = static_cast<TSplitThread*>(t)->Result();
  };
  job->Resume();
  // Both handlers run in this thread, so it has to keep pumping messages or the worker would wait
  // for it. Waiting for ended alone is not enough: the destructor runs later and still writes to
  // o, a local of this function.
  EXPECT_TRUE(PumpUntil([&o] { return o.ended && o.deleted; })) << "the job did not end";
  return o;
}

TEST(SplitThread, CreatedSuspendedAndFreedAfterItsEndNotification) {
  TempFolder dir;
  const std::string src = dir / "movie.avi";
  ASSERT_TRUE(WriteBytes(src, RandomBytes(10, 1)));
  Outcome o;
  auto* job = new ProbeJob(src, dir.Path(), 4, 10, &o);
  job->OnTerminate = [&o](TThread*) { o.ended = true; };
  // Gives a thread that started too early time to write its first part, so that the check below
  // can catch it.
  Sleep(50);
  testcommon::PumpMessages();
  EXPECT_FALSE(Exists(dir / "movie.000")) << "a suspended job wrote something";
  job->Resume();
  ASSERT_TRUE(PumpUntil([&o] { return o.ended && o.deleted; }));
  // 10 bytes in parts of 4 are 4, 4 and 2, numbered from 000, so the third file holds the last 2
  // bytes.
  EXPECT_EQ(2, FileSize(dir / "movie.002"));
}

TEST(SplitThread, ProgressOncePerPartInOrderInTheMainThreadWithBytesLeft) {
  TempFolder dir;
  const std::string src = dir / "movie.avi";
  ASSERT_TRUE(WriteBytes(src, RandomBytes(2500, 3)));
  Outcome o = RunJob(src, dir.Path(), 1000, 2500);
  // The report comes after the part is written: 2500 - 1000 = 1500, then 500, and the short last
  // part leaves 0.
  EXPECT_EQ((std::vector<int64_t>{1500, 500, 0}), o.progress);
  EXPECT_EQ((std::vector<int>{1, 2, 3}), o.partsAtReport);
  for (DWORD id : o.progressThreads) EXPECT_EQ(GetCurrentThreadId(), id);
  EXPECT_EQ(GetCurrentThreadId(), o.endThread);
  EXPECT_TRUE(o.result.Done());
  EXPECT_EQ(3, o.result.PartCount());
}

TEST(SplitThread, WithRecoveryPartsTheWorkCountsTheRecoveryWorkAfterTheParts) {
  TempFolder dir;
  const std::string src = dir / "movie.avi";
  ASSERT_TRUE(WriteBytes(src, RandomBytes(2500, 3)));
  Outcome o;
  std::vector<int64_t> left;
  int64_t total = 0;
  auto* job = new ProbeJob(src, dir.Path(), 1000, 2500, &o, 2);
  // 1000 bytes of recovery offsets, in one window: nothing read back, 2 x 1000 bytes written.
  EXPECT_EQ(2500 + 2000, job->WorkTotal());
  // Read before Resume: the whole work is known and still open before the thread runs.
  EXPECT_EQ(job->WorkTotal(), job->WorkLeft());
  job->OnProgress = [&](TSplitThread* j) {
    left.push_back(j->WorkLeft());
    total = j->WorkTotal();
  };
  job->OnTerminate = [&o](TThread* t) {
    o.ended = true;
    o.result = static_cast<TSplitThread*>(t)->Result();
  };
  job->Resume();
  ASSERT_TRUE(PumpUntil([&o] { return o.ended && o.deleted; }));
  EXPECT_TRUE(o.result.Done()) << o.result.errorText;
  EXPECT_EQ(4500, total);
  // The parts take 1000, 1000 and 500 off 4500, which leaves the 2000 bytes of recovery work; both
  // recovery parts are written together, so one report takes it to 0.
  EXPECT_EQ((std::vector<int64_t>{3500, 2500, 2000, 0}), left) << "3 parts, then 1 window";
  EXPECT_EQ(2u, o.result.recovery.size());
  // A recovery part is as long as a full part, although the last data part has only 500 bytes.
  EXPECT_EQ(1000, FileSize(dir / "movie.rec2"));
}

TEST(SplitThread, EndNotificationCarriesTheFailure) {
  TempFolder dir;
  const std::string src = dir / "movie.avi";
  ASSERT_TRUE(WriteBytes(src, RandomBytes(2500, 4)));
  // A directory already holding the second part's name makes creating that file fail, after the
  // first part has been written. That is why the part count below is 1.
  ASSERT_TRUE(CreateDirectoryA((dir / "movie.001").c_str(), nullptr));
  Outcome o = RunJob(src, dir.Path(), 1000, 2500);
  EXPECT_TRUE(o.result.failed);
  EXPECT_EQ(dir / "movie.001", o.result.failedPath);
  EXPECT_NE(std::string::npos, o.result.errorText.find("movie.001")) << o.result.errorText;
  EXPECT_EQ(1, o.result.PartCount());
}

TEST(SplitThread, TerminateCancelsTheJobAndItStillEndsAndFreesItself) {
  TempFolder dir;
  const std::string src = dir / "movie.avi";
  const std::string data = RandomBytes(10000, 5);
  ASSERT_TRUE(WriteBytes(src, data));
  // Asked to stop in the second progress hand-off, while the job waits in it.
  Outcome o = RunJob(src, dir.Path(), 1000, 10000, [](TSplitThread* j) {
    // The handler runs in the main thread after the second part is complete, so the job stops
    // before it starts a third. No further report follows, and the end notification still comes.
    if (j->PartsWritten() == 2) j->Terminate();
  });
  EXPECT_TRUE(o.result.cancelled);
  EXPECT_FALSE(o.result.failed);
  // Counts the parts that were written, even though their files are deleted again; the deleted
  // ones are listed in removed.
  EXPECT_EQ(2, o.result.PartCount());
  // What it wrote is removed again: no set that looks whole but is not.
  EXPECT_FALSE(Exists(dir / "movie.000"));
  EXPECT_FALSE(Exists(dir / "movie.001"));
  EXPECT_FALSE(Exists(dir / "movie.002"));
  EXPECT_EQ(2u, o.result.removed.size());
  EXPECT_EQ((std::vector<int>{1, 2}), o.partsAtReport);
}

}  // namespace
