// Keyboard navigation of the form library: tab stops, Tab and Shift+Tab through a form (or the
// part of it that keeps the focus), Enter and Space on the buttons the library draws, and the
// focus marks that appear once the keyboard is used. It works in the window procedures, so any
// message loop (the application's, a modal form's, a test's) gets it.
#include <algorithm>

#include "splitter/forms/Controls.h"
#include "splitter/forms/Forms.h"

namespace {

bool KeyDown(short state) { return state < 0; }

void CollectTabStops(const TWinControl& container, std::vector<TControl*>& out) {
  for (TControl* c : container.Controls()) {
    if (c->CanTabTo()) out.push_back(c);
    if (auto* inner = dynamic_cast<TWinControl*>(c)) {
      if (inner->Visible()) CollectTabStops(*inner, out);
    }
  }
}

}  // namespace

// --- TControl ---

bool TControl::TabStop() const {
  return handle_ && (GetWindowLongPtrW(handle_, GWL_STYLE) & WS_TABSTOP);
}

void TControl::SetTabStop(bool tabStop) {
  if (!handle_) return;
  LONG_PTR style = GetWindowLongPtrW(handle_, GWL_STYLE);
  style = tabStop ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
  SetWindowLongPtrW(handle_, GWL_STYLE, style);
}

bool TControl::CanTabTo() const {
  if (!TabStop() || !IsWindowVisible(handle_) || !IsWindowEnabled(handle_) || !form_) return false;
  for (const TControl* c = this; c; c = c->parent_)
    if (!c->enabled_) return false;
  // Within the form's client area: a panel parked beyond the edge is out of reach.
  RECT mine, client, common;
  GetWindowRect(handle_, &mine);
  GetClientRect(form_->Handle(), &client);
  MapWindowPoints(form_->Handle(), nullptr, reinterpret_cast<POINT*>(&client), 2);
  return IntersectRect(&common, &mine, &client) != 0;
}

void TControl::PaintFocusMark(HDC dc, const RECT& r) const {
  if (!form_ || !form_->FocusCues() || GetFocus() != handle_) return;
  RECT mark = r;
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  DrawFocusRect(dc, &mark);
}

bool TControl::NavigationKey(UINT msg, WPARAM key, LPARAM lParam) {
  if (!form_) return false;
  const bool alt = (lParam & (1 << 29)) != 0;
  const bool repeat = (lParam & (1 << 30)) != 0;
  const bool ctrl = KeyDown(GetKeyState(VK_CONTROL));
  // Drawn by the library and a tab stop: a button or link that Enter and Space press.
  const bool pressable = !native_ && capturesClicks_ && TabStop() && form_ != this;
  switch (msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:  // what the form receives while no control has the focus
      if (key == VK_TAB && !alt && !ctrl) {
        form_->SelectNext(!KeyDown(GetKeyState(VK_SHIFT)));
        return true;
      }
      if (msg == WM_KEYDOWN && pressable && (key == VK_RETURN || key == VK_SPACE)) {
        // The key's character, already queued, goes first: a menu the click opens would take
        // it as the choice of its unselected item and close at once.
        MSG typed;
        if (PeekMessageW(&typed, handle_, WM_CHAR, WM_CHAR, PM_NOREMOVE) &&
            (typed.wParam == '\r' || typed.wParam == ' '))
          PeekMessageW(&typed, handle_, WM_CHAR, WM_CHAR, PM_REMOVE);
        if (!repeat) Click();
        return true;
      }
      return false;
    case WM_CHAR:
      // The characters of the keys used above: no control here types them.
      return key == '\t' || (pressable && (key == '\r' || key == ' '));
  }
  return false;
}

// --- TForm ---

TWinControl* TForm::TabScope() const { return tabScope_ ? tabScope_ : const_cast<TForm*>(this); }

void TForm::SetTabScope(TWinControl* scope) { tabScope_ = scope == this ? nullptr : scope; }

// The form's control whose window has the keyboard focus, if any.
TControl* TForm::ComponentWithFocus() const {
  HWND focus = GetFocus();
  if (!focus) return nullptr;
  for (TControl* c : components_)
    if (c->Handle() == focus) return c;
  return nullptr;
}

TControl* TForm::FirstTabStop() const {
  std::vector<TControl*> stops;
  CollectTabStops(*TabScope(), stops);
  return stops.empty() ? nullptr : stops.front();
}

void TForm::SelectNext(bool forward) {
  ShowFocusCues();
  std::vector<TControl*> stops;
  CollectTabStops(*TabScope(), stops);
  if (stops.empty()) return;
  TControl* focused = ComponentWithFocus();
  auto at = std::find(stops.begin(), stops.end(), focused);
  size_t next;
  if (at == stops.end())
    next = forward ? 0 : stops.size() - 1;
  else if (forward)
    next = (static_cast<size_t>(at - stops.begin()) + 1) % stops.size();
  else
    next = (static_cast<size_t>(at - stops.begin()) + stops.size() - 1) % stops.size();
  TControl* target = stops[next];
  target->SetFocus();
  // An edit box entered by Tab has its text selected, ready to be typed over.
  if (target->Perform(WM_GETDLGCODE) & DLGC_HASSETSEL) target->Perform(EM_SETSEL, 0, -1);
}

void TForm::ShowFocusCues() {
  if (focusCues_) return;
  focusCues_ = true;
  if (!handle_) return;
  // The system's controls (check boxes) draw their focus marks from now on too.
  SendMessageW(handle_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
  if (TControl* focused = ComponentWithFocus()) focused->Invalidate();
}
