// Controls: mouse and keyboard input, mouse capture for clicks, hovering, focus and the enabled
// state.
#include "splitter/forms/Controls.h"

#include <commctrl.h>

#include "splitter/forms/Forms.h"
#include "splitter/forms/Messages.h"

namespace {

int X(LPARAM lParam) { return static_cast<short>(LOWORD(lParam)); }
int Y(LPARAM lParam) { return static_cast<short>(HIWORD(lParam)); }

}  // namespace

TShiftState ShiftStateFromMouse(WPARAM mk) {
  TShiftState s = 0;
  if (mk & MK_SHIFT) s |= ssShift;
  if (mk & MK_CONTROL) s |= ssCtrl;
  if (mk & MK_LBUTTON) s |= ssLeft;
  if (mk & MK_RBUTTON) s |= ssRight;
  if (mk & MK_MBUTTON) s |= ssMiddle;
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  return s;
}

TShiftState ShiftStateFromKeyboard() {
  TShiftState s = 0;
  if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  return s;
}

bool TControl::InputMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  result = 0;
  // A control that keeps its window enabled while its Enabled flag is off (the hover button)
  // still tracks the mouse for hovering, but gets no mouse events or clicks.
  const bool inert = !enabled_ && !native_;
  switch (msg) {
    case WM_MOUSEMOVE:
      TrackHover(X(lParam), Y(lParam));
      if (inert) return true;
      if (OnMouseMove) OnMouseMove(this, ShiftStateFromMouse(wParam), X(lParam), Y(lParam));
      return false;
    case WM_MOUSELEAVE:
      // While the button is held the pointer's moves decide (the capture keeps them coming).
      if (hovered_ && GetCapture() != handle_) {
        hovered_ = false;
        Perform(VM_MOUSELEAVE);
      }
      return false;
    case VM_MOUSEENTER:
    case VM_MOUSELEAVE:
      return true;  // for the controls that show hovering (they handle it before the base)
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      if (inert) return true;
      TMouseButton b = msg == WM_RBUTTONDOWN ? mbRight : msg == WM_MBUTTONDOWN ? mbMiddle : mbLeft;
      if (b == mbLeft && capturesClicks_) {
        SetCapture(handle_);
        pressed_ = true;
        TrackHover(X(lParam), Y(lParam));
      }
      if (OnMouseDown) OnMouseDown(this, b, ShiftStateFromMouse(wParam), X(lParam), Y(lParam));
      return capturesClicks_;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      if (inert) return true;
      TMouseButton b = msg == WM_RBUTTONUP ? mbRight : msg == WM_MBUTTONUP ? mbMiddle : mbLeft;
      if (b == mbLeft && capturesClicks_) {
        bool clicked = pressed_ && GetCapture() == handle_;
        pressed_ = false;
        if (GetCapture() == handle_) ReleaseCapture();
        RECT rc;
        GetClientRect(handle_, &rc);
        POINT pt = {X(lParam), Y(lParam)};
        bool inside = PtInRect(&rc, pt) != 0;
        if (hovered_) {
          // Hover tracking may have been cancelled by the capture: arm it again.
          TRACKMOUSEEVENT tme = {sizeof tme, TME_LEAVE, handle_, 0};
          TrackMouseEvent(&tme);
        }
        if (clicked && inside) Click();
      }
      if (OnMouseUp && handle_) OnMouseUp(this, b, ShiftStateFromMouse(wParam), X(lParam), Y(lParam));
      return capturesClicks_;
    }
    case WM_CAPTURECHANGED:
      pressed_ = false;
      return false;
    case WM_SETFOCUS:
      if (OnEnter) OnEnter(this);
      if (!native_) Invalidate();  // the focus mark
      return false;
    case WM_KILLFOCUS:
      if (OnExit) OnExit(this);
      if (!native_) Invalidate();
      return false;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR:
      // A discarded key or one used for navigation goes no further; otherwise the (possibly
      // changed) key goes on.
      if (!RouteKey(msg, wParam) && !NavigationKey(msg, wParam, lParam))
        result = DefaultHandler(msg, wParam, lParam);
      return true;
    case WM_CONTEXTMENU:
      // Native controls would show their own menu: the form's context menu rules everywhere.
      if (native_ && parent_) {
        result = SendMessageW(parent_->Handle(), WM_CONTEXTMENU, wParam, lParam);
        return true;
      }
      return false;
  }
  return false;
}

void TControl::TrackHover(int x, int y) {
  RECT rc;
  GetClientRect(handle_, &rc);
  POINT pt = {x, y};
  bool inside = PtInRect(&rc, pt) != 0;
  if (inside && !hovered_) {
    hovered_ = true;
    TRACKMOUSEEVENT tme = {sizeof tme, TME_LEAVE, handle_, 0};
    TrackMouseEvent(&tme);
    Perform(VM_MOUSEENTER);
  } else if (!inside && hovered_) {
    hovered_ = false;
    Perform(VM_MOUSELEAVE);
  }
}

// The form sees the key first when KeyPreview is on, then the control; a key set to 0 on the
// way stops there.
bool TControl::RouteKey(UINT msg, WPARAM& wParam) {
  TForm* form = form_;
  bool preview = form && form != this && form->KeyPreview();
  if (msg == WM_CHAR) {
    wchar_t key = static_cast<wchar_t>(wParam);
    if (preview && form->OnKeyPress) form->OnKeyPress(form, key);
    if (key && OnKeyPress) OnKeyPress(this, key);
    wParam = key;
    return !key;
  }
  bool down = msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN;
  WORD key = static_cast<WORD>(wParam);
  TShiftState shift = ShiftStateFromKeyboard();
  if (preview) {
    if (down && form->OnKeyDown) form->OnKeyDown(form, key, shift);
    if (!down && form->OnKeyUp) form->OnKeyUp(form, key, shift);
  }
  if (key) {
    if (down && OnKeyDown) OnKeyDown(this, key, shift);
    if (!down && OnKeyUp) OnKeyUp(this, key, shift);
  }
  wParam = key;
  return !key;
}

void TControl::Click() {
  if (!enabled_ || !OnClick) return;
  // What the click opens (a menu, a dialog, a panel) must not lie under this control's tooltip:
  // it goes, and none shows while the click's work runs.
  HWND tip = tooltipAdded_ && form_ ? form_->TooltipWindow() : nullptr;
  if (tip) {
    SendMessageW(tip, TTM_POP, 0, 0);
    SendMessageW(tip, TTM_ACTIVATE, FALSE, 0);
  }
  struct Reactivate {
    HWND tip;
    ~Reactivate() {
      if (tip && IsWindow(tip)) SendMessageW(tip, TTM_ACTIVATE, Application.ShowHint(), 0);
    }
  } reactivate{tip};
  OnClick(this);
}

void TControl::SetFocus() {
  if (handle_) ::SetFocus(handle_);
}

bool TControl::Focused() const { return handle_ && GetFocus() == handle_; }

void TControl::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled && pressed_) {
    pressed_ = false;
    if (GetCapture() == handle_) ReleaseCapture();
  }
  ApplyEnabled();
  Invalidate();
}

void TControl::ApplyEnabled() {
  if (handle_) EnableWindow(handle_, enabled_ ? TRUE : FALSE);
}
