// Mouse input for window tests, as the system receives it from the device.
#pragma once

#include <windows.h>

namespace testcommon {

// One mouse event; a move goes to (x, y) in absolute screen coordinates.
inline void MouseInput(DWORD flags, int x = 0, int y = 0) {
  INPUT in = {};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = flags;
  if (flags & MOUSEEVENTF_MOVE) {
    in.mi.dwFlags |= MOUSEEVENTF_ABSOLUTE;
    in.mi.dx = MulDiv(x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    in.mi.dy = MulDiv(y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
  }
  SendInput(1, &in, sizeof in);
}

// A user's click on a window: the pointer moved onto its middle, pressed and released.
inline void ClickMiddleOf(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  MouseInput(MOUSEEVENTF_MOVE, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  Sleep(50);
  MouseInput(MOUSEEVENTF_LEFTDOWN);
  Sleep(50);
  MouseInput(MOUSEEVENTF_LEFTUP);
}

}  // namespace testcommon
