// TSplitThread, the split job on a worker thread of the window: created suspended, its meter read
// from the main thread, end notification in the main thread, frees itself, paused through its
// meter, cancelled by Terminate.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "splitter/engine/JobMeter.h"
#include "splitter/forms/Thread.h"
#include "splitter/ui/SplitThread.h"
#include "tests/common/files.h"
#include "tests/common/random_bytes.h"
#include "tests/engine/engine_test_util.h"
#include "tests/common/pump.h"

namespace {

using namespace enginetest;

using testcommon::NamesIn;
using testcommon::PumpUntil;

struct Outcome {
  bool ended = false;
  bool deleted = false;
  DWORD endThread = 0;
  TJobSnapshot atEnd;
  TSplitResult result;
};

// A split thread that says when it is freed.
class ProbeJob : public TSplitThread {
 public:
  ProbeJob(const TSplitRequest& request, Outcome* o) : TSplitThread(request), o_(o) {}
  ~ProbeJob() override { o_->deleted = true; }

 private:
  // Not owned; it belongs to the test or to RunJob.
  Outcome* o_;
};

// Starts a job; `whileRunning` (may be empty) runs in the main thread once it is started.
Outcome RunJob(const TSplitRequest& request,
               std::function<void(TSplitThread*)> whileRunning = nullptr) {
  Outcome o;
  auto* job = new ProbeJob(request, &o);
  EXPECT_TRUE(job->FreeOnTerminate);
  job->OnTerminate = [&o](TThread* t) {
    auto* j = static_cast<TSplitThread*>(t);
    o.ended = true;
    o.endThread = GetCurrentThreadId();
    o.atEnd = j->Meter().Snapshot();
    o.result = j->Result();
  };
  if (whileRunning) job->Meter().SetPaused(true);  // held before its first part
  job->Resume();
  if (whileRunning) whileRunning(job);
  EXPECT_TRUE(PumpUntil([&o] { return o.ended && o.deleted; })) << "the job did not end";
  return o;
}

TEST(SplitThread, CreatedSuspendedAndFreedAfterItsEndNotification) {
  TempFolder dir;
  const std::string src = dir / "movie.avi";
  ASSERT_TRUE(WriteBytes(src, RandomBytes(10, 1)));
  Outcome o;
  auto* job = new ProbeJob({src, dir.Path(), 4, 10}, &o);
  job->OnTerminate = [&o](TThread*) { o.ended = true; };
  Sleep(50);
  testcommon::PumpMessages();
  EXPECT_FALSE(Exists(dir / "movie.000")) << "a suspended job wrote something";
  job->Resume();
  ASSERT_TRUE(PumpUntil([&o] { return o.ended && o.deleted; }));
  EXPECT_EQ(2, FileSize(dir / "movie.002"));
}

TEST(SplitThread, ItsMeterCountsTheWholeWorkAndTheEndRunsInTheMainThread) {
  struct Case {
    const char* name;
    int recoveryParts;
    int64_t workTotal;  // the file's bytes, then the recovery parts' (one window of 1000 bytes)
  } cases[] = {{"parts only", 0, 2500}, {"two recovery parts", 2, 2500 + 2000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    const std::string src = dir / "movie.avi";
    ASSERT_TRUE(WriteBytes(src, RandomBytes(2500, 3)));
    Outcome o = RunJob({src, dir.Path(), 1000, 2500, c.recoveryParts});
    EXPECT_EQ(GetCurrentThreadId(), o.endThread);
    EXPECT_TRUE(o.result.Done()) << o.result.errorText;
    EXPECT_EQ(3, o.result.PartCount());
    EXPECT_EQ(c.workTotal, o.atEnd.workTotal);
    EXPECT_EQ(c.workTotal, o.atEnd.workDone);
    EXPECT_EQ(TJobStage::kEnded, o.atEnd.stage);
  }
}

TEST(SplitThread, EndNotificationCarriesTheFailure) {
  TempFolder dir;
  const std::string src = dir / "movie.avi";
  ASSERT_TRUE(WriteBytes(src, RandomBytes(2500, 4)));
  ASSERT_TRUE(CreateDirectoryA((dir / "movie.001").c_str(), nullptr));
  Outcome o = RunJob({src, dir.Path(), 1000, 2500});
  EXPECT_TRUE(o.result.failed);
  EXPECT_EQ(dir / "movie.001", o.result.failedPath);
  EXPECT_NE(std::string::npos, o.result.errorText.find("movie.001")) << o.result.errorText;
  EXPECT_EQ(1, o.result.PartCount());
}

TEST(SplitThread, APausedJobWritesNothingUntilResumedOrCancelled) {
  struct Case {
    const char* name;
    bool cancel;  // else resumed
  } cases[] = {{"resumed", false}, {"cancelled while paused", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    const std::string src = dir / "movie.avi";
    const std::string data = RandomBytes(10000, 5);
    ASSERT_TRUE(WriteBytes(src, data));
    TSplitRequest request{src, dir.Path(), 1000, 10000};
    request.reassembler = TReassembler::kBatch;
    request.checksumFile = true;
    Outcome o = RunJob(request, [&](TSplitThread* j) {
      Sleep(300);
      EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"movie.avi"})
          << "a paused job wrote";
      EXPECT_TRUE(j->Meter().Paused());
      if (c.cancel) j->Terminate();
      j->Meter().SetPaused(false);
    });
    EXPECT_EQ(c.cancel, o.result.cancelled);
    EXPECT_FALSE(o.result.failed) << o.result.errorText;
    if (c.cancel) {
      EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"movie.avi"});
    } else {
      EXPECT_EQ(10, o.result.PartCount());
      EXPECT_EQ(dir / "movie.bat", o.result.reassemblerPath);
      EXPECT_EQ(dir / "movie.sfv", o.result.checksumPath);
      EXPECT_EQ(NamesIn(dir.Path()).size(), 13u);
    }
  }
}

}  // namespace
