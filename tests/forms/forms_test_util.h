// Helpers for the window tests: pumping messages and sending mouse messages to a window.
#pragma once

#include <windows.h>

#include <functional>

#include "tests/common/display.h"

namespace formstest {

// Handles the thread's pending messages until done() or the time is up; returns done().
inline bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 2000) {
  DWORD start = GetTickCount();
  for (;;) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    if (done()) return true;
    if (GetTickCount() - start > timeoutMs) return done();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

inline void Pump(DWORD ms = 50) {
  PumpUntil([] { return false; }, ms);
}

inline LPARAM Pt(int x, int y) {
  return MAKELPARAM(static_cast<WORD>(static_cast<short>(x)),
                    static_cast<WORD>(static_cast<short>(y)));
}

inline void MouseMove(HWND w, int x, int y, WPARAM keys = 0) {
  SendMessageA(w, WM_MOUSEMOVE, keys, Pt(x, y));
}
inline void LeftDown(HWND w, int x, int y) {
  SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, Pt(x, y));
}
inline void LeftUp(HWND w, int x, int y) { SendMessageA(w, WM_LBUTTONUP, 0, Pt(x, y)); }

// Real input through the system (as from the mouse), at screen coordinates.
inline void InputMoveTo(int x, int y) {
  INPUT in = {};
  in.type = INPUT_MOUSE;
  in.mi.dx = MulDiv(x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
  in.mi.dy = MulDiv(y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &in, sizeof in);
}
inline void InputButton(bool down) {
  INPUT in = {};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
  SendInput(1, &in, sizeof in);
}

// Puts the pointer back where it was (other tests of the same display may rely on it).
class PointerRestorer {
 public:
  PointerRestorer() { GetCursorPos(&p_); }
  ~PointerRestorer() {
    InputMoveTo(p_.x, p_.y);
    SetCursorPos(p_.x, p_.y);
  }
  PointerRestorer(const PointerRestorer&) = delete;
  PointerRestorer& operator=(const PointerRestorer&) = delete;

 private:
  POINT p_;
};

using testcommon::HaveDisplay;

}  // namespace formstest
