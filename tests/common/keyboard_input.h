// Typed keys for window tests: a key press posted to the window with the focus, as the system
// queues typed keys, so that it passes through the message loop's translation (WM_CHAR) like a
// real one. Shift is held in the thread's keyboard state while the key is handled.
#pragma once

#include <windows.h>

#include <functional>

namespace keyinput {

// Posts the key's down and up messages to the focused window (or `fallback` when none has the
// focus), then runs `pump` to handle them.
inline void Press(HWND fallback, WORD key, bool shift, const std::function<void()>& pump) {
  BYTE state[256];
  GetKeyboardState(state);
  const BYTE shiftWas = state[VK_SHIFT];
  state[VK_SHIFT] = shift ? 0x80 : 0;
  SetKeyboardState(state);
  HWND target = GetFocus() ? GetFocus() : fallback;
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(key, MAPVK_VK_TO_VSC)) << 16;
  PostMessageA(target, WM_KEYDOWN, key, 1 | scan);
  PostMessageA(target, WM_KEYUP, key, 1 | scan | (LPARAM{1} << 30) | (LPARAM{1} << 31));
  pump();
  GetKeyboardState(state);
  state[VK_SHIFT] = shiftWas;
  SetKeyboardState(state);
}

// Alt held with a key: the system's WM_SYSKEYDOWN (context code set), as for Alt+F4.
inline void PressWithAlt(HWND fallback, WORD key, const std::function<void()>& pump) {
  HWND target = GetFocus() ? GetFocus() : fallback;
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(key, MAPVK_VK_TO_VSC)) << 16;
  PostMessageA(target, WM_SYSKEYDOWN, key, 1 | scan | (LPARAM{1} << 29));
  PostMessageA(target, WM_SYSKEYUP, key,
               1 | scan | (LPARAM{1} << 29) | (LPARAM{1} << 30) | (LPARAM{1} << 31));
  pump();
}

}  // namespace keyinput
