// TThread: a worker thread with a main-thread hand-off, in the manner of a form library's thread class.
//
//  - Created suspended or running; Resume() starts a suspended thread.
//  - Execute() runs on the worker thread. An exception escaping it is kept (FatalException).
//  - Terminate() asks Execute() to stop: it sets the flag that Execute() reads (TerminateFlag).
//  - Synchronize(fn) runs fn in the main thread and returns when it has run (the worker waits).
//  - OnTerminate runs in the main thread after Execute() has returned.
//  - With FreeOnTerminate, the object deletes itself after OnTerminate, once its thread has ended.
//
// The main thread must pump messages (its message loop) for Synchronize and
// OnTerminate to run. The object must be created in the main thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <exception>
#include <functional>

class TThread {
 public:
  explicit TThread(bool createSuspended);
  virtual ~TThread();

  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  void Resume();
  // Any thread may call it; the end notification still runs.
  void Terminate() { terminated_.store(true); }

  HANDLE Handle() const { return handle_; }
  std::exception_ptr FatalException() const { return fatal_; }

  bool FreeOnTerminate = false;
  std::function<void(TThread* sender)> OnTerminate;

  // Called by the thread window in the main thread; not for general use.
  void DoTerminate();

 protected:
  virtual void Execute() = 0;
  void Synchronize(const std::function<void()>& method);
  // Set by Terminate(); Execute() reads it and stops when it is set.
  const std::atomic<bool>& TerminateFlag() const { return terminated_; }

 private:
  static DWORD WINAPI ThreadProc(LPVOID self);

  HANDLE handle_ = nullptr;
  DWORD threadId_ = 0;
  bool started_ = false;
  std::atomic<bool> terminated_{false};
  bool skipExecute_ = false;
  std::exception_ptr fatal_;
};
