/*
 * Wraps the edit, scroll bar and check box of the system and draws the label itself. A native
 * control reports user input to its parent window, and ParentNotify turns that report into
 * OnChange or Click. Changes made by code reach the same handlers from the setters, so a handler
 * sees both kinds. The label measures its text again after each change that can alter its size,
 * while the scroll bar keeps range and position in its own fields and copies them to the native
 * bar.
 */
#include "splitter/forms/StdCtrls.h"

#include <algorithm>

#include "splitter/base/Text.h"

// --- TLabel ---

TLabel::TLabel(TWinControl* parent, const std::string& caption, int left, int top)
    : TControl(parent) {
  // NavigationKey also tests this flag before Enter or Space may click a label that was made a tab
  // stop.
  capturesClicks_ = true;
  CreateParams p;
  p.text = caption;
  // The size is provisional: AdjustSize replaces it as soon as there is a window to measure in.
  p.At(left, top, 65, 13);
  CreateHandle(p);
  AdjustSize();
}

namespace {
// Measuring and painting share these flags, so lines break at the same places in both. DT_NOPREFIX
// shows an ampersand as typed instead of underlining the next letter.
UINT LabelDrawFlags(TAlignment a, bool wordWrap) {
  UINT f = DT_NOPREFIX | DT_EXPANDTABS;
  if (wordWrap) f |= DT_WORDBREAK;
  if (a == taCenter) f |= DT_CENTER;
  if (a == taRightJustify) f |= DT_RIGHT;
  return f;
}
}  // namespace

void TLabel::AdjustSize() {
  if (!autoSize_ || !handle_) return;
  std::string text = Text();
  // An empty label is measured as one space, which keeps the height of a text line instead of
  // collapsing to nothing.
  if (text.empty()) text = " ";
  HDC dc = GetDC(handle_);
  if (!dc) return;
  HGDIOBJ old = SelectObject(dc, Font().Handle());
  // When wrapping, the present width is the limit for the lines and at least 1. Otherwise
  // DT_CALCRECT widens the rectangle from 0 to the longest line.
  RECT r = {0, 0, wordWrap_ ? std::max(Width(), 1) : 0, 0};
  const std::wstring wide = Widen(text);
  DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &r,
            LabelDrawFlags(alignment_, wordWrap_) | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(handle_, dc);
  int w = wordWrap_ ? Width() : r.right - r.left;
  // The base version is called by name because TLabel::SetBounds calls AdjustSize again, and the
  // two would recurse without end.
  TControl::SetBounds(Left(), Top(), w, r.bottom - r.top);
}

void TLabel::SetText(const std::string& text) {
  TControl::SetText(text);
  AdjustSize();
}

void TLabel::SetAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  AdjustSize();
}

void TLabel::SetWordWrap(bool wordWrap) {
  wordWrap_ = wordWrap;
  AdjustSize();
  // The repaint is asked for separately because the lines can break differently even when the size
  // stays the same.
  Invalidate();
}

void TLabel::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  Invalidate();
}

void TLabel::SetTransparent(bool transparent) {
  transparent_ = transparent;
  Invalidate();
}

void TLabel::SetBounds(int left, int top, int width, int height) {
  TControl::SetBounds(left, top, width, height);
  // With auto size on, the requested height gives way to the measured one, and so does the width
  // unless the text wraps.
  AdjustSize();
}

void TLabel::FontChanged() {
  TControl::FontChanged();
  AdjustSize();
}

void TLabel::Paint(TCanvas& canvas) {
  HDC dc = canvas.Handle();
  RECT r = ClientRect();
  if (transparent_) {
    PaintParentBackground(dc, r);
  } else {
    canvas.SetBrushColor(Color());
    canvas.FillRect(r);
  }
  std::string text = Text();
  HGDIOBJ old = SelectObject(dc, Font().Handle());
  // The background is already painted, so the text must not fill its own cells over it.
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, Enabled() ? ColorToRGB(Font().Color()) : GetSysColor(COLOR_GRAYTEXT));
  const std::wstring wide = Widen(text);
  DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &r,
            LabelDrawFlags(alignment_, wordWrap_));
  SelectObject(dc, old);
  PaintFocusMark(dc, ClientRect());  // a label made a tab stop acts as a link
}

// --- TEdit ---

TEdit::TEdit(TWinControl* parent, int left, int top, int width, int height) : TControl(parent) {
  SetColor(clWindow);
  CreateParams p;
  p.className = L"EDIT";
  p.style = WS_TABSTOP | ES_AUTOHSCROLL | WS_BORDER;
  p.At(left, top, width, height);
  CreateHandle(p);
}

void TEdit::SetText(const std::string& text) {
  if (!handle_ || Text() == text) return;
  // The native edit sends EN_CHANGE while SetWindowTextW is still running. The flag silences that
  // one in ParentNotify, so the call below is the only OnChange for this change.
  settingText_ = true;
  SetWindowTextW(handle_, Widen(text).c_str());
  settingText_ = false;
  // Text set by code is a change like any other (the window relies on it).
  if (OnChange) OnChange(this);
}

void TEdit::SetFlat(bool flat) {
  flat_ = flat;
  LONG_PTR style = GetWindowLongPtrW(handle_, GWL_STYLE);
  LONG_PTR ex = GetWindowLongPtrW(handle_, GWL_EXSTYLE);
  if (flat) {
    style |= WS_BORDER;
    ex &= ~static_cast<LONG_PTR>(WS_EX_CLIENTEDGE);
  } else {
    style &= ~static_cast<LONG_PTR>(WS_BORDER);
    ex |= WS_EX_CLIENTEDGE;
  }
  SetWindowLongPtrW(handle_, GWL_STYLE, style);
  SetWindowLongPtrW(handle_, GWL_EXSTYLE, ex);
  // Changed border styles take effect only when the frame is recalculated, which SWP_FRAMECHANGED
  // forces. The other flags keep place, size, stacking order and activation as they are.
  SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void TEdit::SetLowerCase(bool lowerCase) {
  lowerCase_ = lowerCase;
  // The edit control applies this style to characters as they are typed, so text already in the
  // box keeps its capitals.
  LONG_PTR style = GetWindowLongPtrW(handle_, GWL_STYLE);
  if (lowerCase)
    style |= ES_LOWERCASE;
  else
    style &= ~static_cast<LONG_PTR>(ES_LOWERCASE);
  SetWindowLongPtrW(handle_, GWL_STYLE, style);
}

bool TEdit::ParentNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (msg == WM_COMMAND) {
    if (HIWORD(wParam) == EN_CHANGE && !settingText_ && OnChange) OnChange(this);
    result = 0;
    return true;
  }
  return TControl::ParentNotify(msg, wParam, lParam, result);
}

// --- TScrollBar ---

TScrollBar::TScrollBar(TWinControl* parent, TScrollBarKind kind, int left, int top, int width,
                       int height)
    : TControl(parent), kind_(kind) {
  CreateParams p;
  p.className = L"SCROLLBAR";
  p.style = WS_TABSTOP | (kind == sbVertical ? SBS_VERT : SBS_HORZ);
  p.At(left, top, width, height);
  CreateHandle(p);
  ApplyInfo();
}

void TScrollBar::ApplyInfo() {
  if (!handle_) return;
  SCROLLINFO si = {};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_POS | SIF_PAGE;
  si.nMin = min_;
  si.nMax = max_;
  // With page 0 the thumb position can reach nMax itself: a range of 0 to 100 ends at 100, while a
  // page of 10 would end it at 91.
  si.nPage = 0;
  si.nPos = position_;
  SetScrollInfo(handle_, SB_CTL, &si, TRUE);
  RestoreFocusMark();
}

void TScrollBar::RestoreFocusMark() {
  // The system's bar redraws its arrows and track itself, outside WM_PAINT, when its position
  // changes or an arrow is pressed or released, over part of the focus mark: a full repaint
  // brings the whole mark back.
  if (handle_ && GetFocus() == handle_) InvalidateRect(handle_, nullptr, FALSE);
}

void TScrollBar::SetParams(int position, int min, int max) {
  // A reversed range collapses to its minimum, so min 5 and max 3 give 5 to 5. The clamp below
  // therefore has a valid range to work with.
  if (max < min) max = min;
  position = std::min(std::max(position, min), max);
  bool moved = position != position_;
  min_ = min;
  max_ = max;
  position_ = position;
  ApplyInfo();
  // The fields and the native bar are up to date before the handler runs, so it may read them or
  // call SetParams again. Lowering the maximum from 100 to 50 with the position at 80 moves it to
  // 50 and fires once.
  if (moved && OnChange) OnChange(this);
}

bool TScrollBar::ParentNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (msg != WM_VSCROLL && msg != WM_HSCROLL)
    return TControl::ParentNotify(msg, wParam, lParam, result);
  result = 0;
  int pos = position_;
  switch (LOWORD(wParam)) {
    case SB_LINEUP:  // also SB_LINELEFT
      pos -= smallChange_;
      break;
    case SB_LINEDOWN:
      pos += smallChange_;
      break;
    case SB_PAGEUP:
      pos -= largeChange_;
      break;
    case SB_PAGEDOWN:
      pos += largeChange_;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      // The position arrives as 16 bits, and the cast restores its sign: 0xFFFB becomes -5, as a
      // range below zero needs.
      pos = static_cast<short>(HIWORD(wParam));
      break;
    case SB_TOP:
      pos = min_;
      break;
    case SB_BOTTOM:
      pos = max_;
      break;
    default:
      // Other codes, such as the end of scrolling, move nothing but still count as handled.
      return true;
  }
  // Steps may overshoot, since SetPosition clamps: 98 plus a large change of 10 gives 108 and ends
  // at 100. It also moves the native thumb, which does not follow the notification by itself.
  SetPosition(pos);
  return true;
}

LRESULT TScrollBar::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // Take the focus before the native control starts tracking, so that OnEnter runs before
      // the first change of the click.
      if (Enabled() && GetFocus() != handle_) ::SetFocus(handle_);
      break;
    case WM_KEYDOWN: {
      // The native bar turns its keys into scroll notifications, handled within this call.
      const bool was = keyboardChange_;
      // The flag is set only around this call and then put back to its former value, so a nested
      // key message cannot clear it early.
      keyboardChange_ = true;
      const LRESULT r = TControl::WndProc(msg, wParam, lParam);
      keyboardChange_ = was;
      RestoreFocusMark();
      return r;
    }
    case WM_KEYUP:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE:
    case WM_TIMER:  // the arrow held down repeats on a timer
    case WM_ENABLE: {
      const LRESULT r = TControl::WndProc(msg, wParam, lParam);
      RestoreFocusMark();
      return r;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // Both gaining and losing the focus need a full repaint, to draw the mark or to remove it.
      InvalidateRect(handle_, nullptr, TRUE);
      break;
    case WM_PAINT: {
      // The system's bar shows its focus only by a blinking thumb, which a bar without a thumb
      // (page 0, all arrows) never shows: a dotted focus rectangle is drawn over it instead, as
      // on the system's buttons.
      const LRESULT r = TControl::WndProc(msg, wParam, lParam);
      // The mark goes on after the native paint, which would otherwise cover it. DrawFocusRect
      // inverts pixels, so a second drawing without a repaint between would erase it.
      if (GetFocus() == handle_) {
        HDC dc = GetDC(handle_);
        RECT mark;
        GetClientRect(handle_, &mark);
        // Inside the arrows' edges, on their face, where the dots show.
        InflateRect(&mark, -2, -2);
        PaintFocusMark(dc, mark);
        ReleaseDC(handle_, dc);
      }
      return r;
    }
  }
  return TControl::WndProc(msg, wParam, lParam);
}

// --- TCheckBox ---

TCheckBox::TCheckBox(TWinControl* parent, const std::string& caption, int left, int top, int width,
                     int height)
    : TControl(parent) {
  CreateParams p;
  p.className = L"BUTTON";
  // The automatic style switches the check mark before the parent hears of the click, so a handler
  // already reads the new state from Checked.
  p.style = WS_TABSTOP | BS_AUTOCHECKBOX;
  p.text = caption;
  p.At(left, top, width, height);
  CreateHandle(p);
}

bool TCheckBox::Checked() const {
  // The native button holds the state and no copy is kept here; without a window the answer is
  // false.
  return handle_ && SendMessageW(handle_, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TCheckBox::SetChecked(bool checked) {
  if (Checked() == checked) return;
  SendMessageW(handle_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  // BM_SETCHECK sends no BN_CLICKED, so the click is raised here by hand, once and only for a real
  // change.
  Click();
}

void TCheckBox::SetFlat(bool flat) {
  flat_ = flat;
  LONG_PTR style = GetWindowLongPtrW(handle_, GWL_STYLE);
  if (flat)
    style |= BS_FLAT;
  else
    style &= ~static_cast<LONG_PTR>(BS_FLAT);
  SetWindowLongPtrW(handle_, GWL_STYLE, style);
  Invalidate();
}

bool TCheckBox::ParentNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (msg == WM_COMMAND) {
    if (HIWORD(wParam) == BN_CLICKED) Click();
    result = 0;
    return true;
  }
  return TControl::ParentNotify(msg, wParam, lParam, result);
}
