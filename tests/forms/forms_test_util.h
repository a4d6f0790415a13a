// Helpers for the window tests: pumping messages and sending mouse messages to a window.
#pragma once

#include <windows.h>

#include <functional>

#include "tests/common/display.h"
#include "tests/common/pump.h"

namespace formstest {

using testcommon::PumpUntil;

inline void Pump(DWORD ms = 50) { testcommon::PumpFor(ms); }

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
