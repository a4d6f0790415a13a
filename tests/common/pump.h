// Message pumping for the Windows tests, as the program's message loop would do it: the main
// thread's windows, the worker threads' hand-offs and end notifications all arrive this way.
#pragma once

#include <windows.h>

namespace testcommon {

// Handles the messages pending now and returns.
inline void PumpMessages() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// Handles messages until done() or the time is up; returns done().
template <class F>
bool PumpUntil(F done, DWORD ms = 30000) {
  const DWORD start = GetTickCount();
  for (;;) {
    PumpMessages();
    if (done()) return true;
    if (GetTickCount() - start > ms) return done();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

// Handles messages for a while (to let the system deliver what it queues with a delay).
inline void PumpFor(DWORD ms) {
  PumpUntil([] { return false; }, ms);
}

}  // namespace testcommon
