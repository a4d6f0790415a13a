#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "splitter/forms/Thread.h"
#include "tests/common/pump.h"

namespace {

using testcommon::PumpUntil;

class Counter : public TThread {
 public:
  Counter(int n, std::vector<DWORD>* syncThreads, std::atomic<int>* deleted)
      : TThread(true), n_(n), syncThreads_(syncThreads), deleted_(deleted) {}
  ~Counter() override {
    if (deleted_) ++*deleted_;
  }
  int lastSeen = -1;

 protected:
  void Execute() override {
    for (int i = 0; i < n_; ++i) {
      value_ = i;
      Synchronize([this] {
        syncThreads_->push_back(GetCurrentThreadId());
        lastSeen = value_;
      });
    }
  }

 private:
  int n_;
  int value_ = 0;
  std::vector<DWORD>* syncThreads_;
  std::atomic<int>* deleted_;
};

TEST(Thread, SynchronizeRunsInMainThreadAndEndNotificationFreesObject) {
  std::vector<DWORD> syncThreads;
  std::atomic<int> deleted{0};
  bool ended = false;
  DWORD endThread = 0;
  int seenAtEnd = -1;
  auto* t = new Counter(5, &syncThreads, &deleted);
  t->FreeOnTerminate = true;
  t->OnTerminate = [&](TThread* s) {
    ended = true;
    endThread = GetCurrentThreadId();
    seenAtEnd = static_cast<Counter*>(s)->lastSeen;
  };
  // Created suspended: nothing runs before Resume.
  Sleep(50);
  testcommon::PumpMessages();
  EXPECT_TRUE(syncThreads.empty());
  t->Resume();
  ASSERT_TRUE(PumpUntil([&] { return ended && deleted == 1; }));
  ASSERT_EQ(5u, syncThreads.size());
  for (DWORD id : syncThreads) EXPECT_EQ(GetCurrentThreadId(), id);
  EXPECT_EQ(GetCurrentThreadId(), endThread);
  EXPECT_EQ(4, seenAtEnd);
}

class Thrower : public TThread {
 public:
  Thrower() : TThread(true) {}

 protected:
  void Execute() override { throw std::runtime_error("boom"); }
};

TEST(Thread, ExceptionInExecuteIsKeptAndEndNotificationStillRuns) {
  auto* t = new Thrower;
  bool ended = false;
  std::string what;
  t->OnTerminate = [&](TThread* s) {
    ended = true;
    try {
      std::rethrow_exception(s->FatalException());
    } catch (const std::exception& e) {
      what = e.what();
    }
  };
  t->Resume();
  ASSERT_TRUE(PumpUntil([&] { return ended; }));
  EXPECT_EQ("boom", what);
  delete t;
}

class Flagger : public TThread {
 public:
  explicit Flagger(std::atomic<bool>* ran) : TThread(true), ran_(ran) {}

 protected:
  void Execute() override { *ran_ = true; }

 private:
  std::atomic<bool>* ran_;
};

TEST(Thread, NeverStartedThreadIsDeletedWithoutRunningExecute) {
  std::atomic<bool> ran{false};
  delete new Flagger(&ran);
  EXPECT_FALSE(ran);
}

// Runs until Terminate() is called, then ends.
class Waiter : public TThread {
 public:
  Waiter() : TThread(true) {}
  std::atomic<bool> running{false};

 protected:
  void Execute() override {
    running = true;
    while (!TerminateFlag()) Sleep(1);
  }
};

TEST(Thread, TerminateFromTheMainThreadEndsExecuteAndTheEndNotificationRuns) {
  auto* t = new Waiter;
  t->FreeOnTerminate = true;
  bool ended = false;
  t->OnTerminate = [&](TThread*) { ended = true; };
  t->Resume();
  ASSERT_TRUE(PumpUntil([&] { return t->running.load(); }));
  t->Terminate();
  EXPECT_TRUE(PumpUntil([&] { return ended; }));
}

TEST(Thread, EndNotificationArrivesAfterTheMainQueueWasFull) {
  // The worker's end notification cannot be posted while the main thread's queue is full; it
  // must still arrive once there is room, or a window would wait for it for ever.
  HWND sink = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                              nullptr);
  ASSERT_NE(nullptr, sink);
  int posted = 0;
  while (posted < 20000 && PostMessageA(sink, WM_APP + 50, 0, 0)) ++posted;
  if (posted == 20000) {
    // Drain what was posted before skipping.
    MSG m;
    while (PeekMessageA(&m, sink, WM_APP + 50, WM_APP + 50, PM_REMOVE)) {
    }
    DestroyWindow(sink);
    GTEST_SKIP() << "this system's message queues have no limit (Wine): a full queue cannot "
                    "be made";
  }
  std::atomic<bool> ran{false};
  auto* t = new Flagger(&ran);
  t->FreeOnTerminate = true;
  bool ended = false;
  t->OnTerminate = [&](TThread*) { ended = true; };
  t->Resume();
  // The worker has ended Execute and now waits for room in the queue.
  const DWORD start = GetTickCount();
  while (!ran && GetTickCount() - start < 10000) Sleep(5);
  Sleep(100);
  MSG m;
  while (PeekMessageA(&m, sink, WM_APP + 50, WM_APP + 50, PM_REMOVE)) {
  }
  EXPECT_TRUE(PumpUntil([&] { return ended; }));
  DestroyWindow(sink);
}

}  // namespace
