#include "splitter/forms/Thread.h"

#include <stdexcept>

#include "splitter/forms/Errors.h"
#include "splitter/forms/Messages.h"

namespace {

LRESULT CALLBACK ThreadWindowProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case VM_SYNCHRONIZE:
      // The worker waits in SendMessage. No exception crosses a window procedure: one thrown by
      // the call comes back only as a failure, which Synchronize raises as a generic error.
      try {
        (*reinterpret_cast<const std::function<void()>*>(l))();
      } catch (...) {
        return 1;
      }
      return 0;
    case VM_THREAD_DONE:
      // No exception crosses a window procedure: an end notification that fails is shown.
      try {
        reinterpret_cast<TThread*>(l)->DoTerminate();
      } catch (...) {
        ShowException(std::current_exception());
      }
      return 0;
  }
  return DefWindowProcW(h, msg, w, l);
}

// A message-only window of the main thread that receives hand-offs from workers.
HWND ThreadWindow() {
  static HWND wnd = nullptr;
  if (!wnd) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = ThreadWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VelkanThreadWindow";
    RegisterClassW(&wc);
    wnd = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                          wc.hInstance, nullptr);
    if (!wnd) throw std::runtime_error("Cannot create the thread window");
  }
  return wnd;
}

}  // namespace

TThread::TThread(bool createSuspended) {
  ThreadWindow();  // created now, in the main thread, which owns it
  handle_ = CreateThread(nullptr, 0, ThreadProc, this, CREATE_SUSPENDED, &threadId_);
  if (!handle_) throw std::runtime_error("Thread creation error");
  if (!createSuspended) Resume();
}

TThread::~TThread() {
  if (handle_) {
    if (!started_) {
      // Never started: let it run to an immediate end so the handle can be closed cleanly.
      terminated_ = true;
      started_ = true;
      skipExecute_ = true;
      ResumeThread(handle_);
    }
    WaitForSingleObject(handle_, INFINITE);
    CloseHandle(handle_);
  }
}

void TThread::Resume() {
  if (started_) return;
  started_ = true;
  ResumeThread(handle_);
}

DWORD WINAPI TThread::ThreadProc(LPVOID p) {
  TThread* self = static_cast<TThread*>(p);
  if (self->skipExecute_) return 0;
  try {
    self->Execute();
  } catch (...) {
    self->fatal_ = std::current_exception();
  }
  // From here on the object belongs to the main thread, which runs the end notification. It
  // must arrive, or the window would wait for it for ever: while the main thread's queue is
  // full, wait for room. Only when the thread window is gone (the program is ending) is there
  // nobody left to tell.
  const HWND window = ThreadWindow();
  while (!PostMessageW(window, VM_THREAD_DONE, 0, reinterpret_cast<LPARAM>(self))) {
    if (!IsWindow(window)) break;
    Sleep(10);
  }
  return 0;
}

void TThread::Synchronize(const std::function<void()>& method) {
  if (GetCurrentThreadId() != threadId_) {
    method();  // already in the main thread
    return;
  }
  if (SendMessageW(ThreadWindow(), VM_SYNCHRONIZE, 0, reinterpret_cast<LPARAM>(&method)) != 0)
    throw std::runtime_error("Synchronized call failed");
}

void TThread::DoTerminate() {
  if (OnTerminate) {
    try {
      OnTerminate(this);
    } catch (...) {
      if (FreeOnTerminate) {
        WaitForSingleObject(handle_, INFINITE);
        delete this;
      }
      throw;
    }
  }
  if (FreeOnTerminate) {
    // The thread has posted its last message; wait until it has really ended before freeing.
    WaitForSingleObject(handle_, INFINITE);
    delete this;
  }
}

