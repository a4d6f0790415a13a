// Controls: painting, window text, colour and font (own or the parent's), the mouse cursor and
// tooltips.
#include "splitter/forms/Controls.h"

#include <commctrl.h>

#include "splitter/base/Text.h"
#include "splitter/forms/Forms.h"

namespace {

// System cursors are shared, so the handle is not the caller's to destroy. crDefault gives null,
// which SetCursor would take as "no pointer"; AppearanceMessage therefore tests for crDefault
// before it calls this.
HCURSOR CursorHandle(TCursor c) {
  switch (c) {
    case crArrow:
      return LoadCursor(nullptr, IDC_ARROW);
    case crHandPoint:
      return LoadCursor(nullptr, IDC_HAND);
    case crHourGlass:
      return LoadCursor(nullptr, IDC_WAIT);
    case crIBeam:
      return LoadCursor(nullptr, IDC_IBEAM);
    case crDefault:
      break;
  }
  return nullptr;
}

// IsChild covers descendants at every depth but is false for the window itself, hence the separate
// comparison.
bool IsDescendantOrSelf(HWND ancestor, HWND wnd) {
  return wnd == ancestor || (wnd && IsChild(ancestor, wnd));
}

}  // namespace

// True means the message is answered with result; false leaves it to the caller. Native controls
// keep their own erasing and painting, but a cursor set here applies to them too.
bool TControl::AppearanceMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  result = 0;
  switch (msg) {
    case WM_ERASEBKGND:
      if (native_) return false;
      result = 1;  // drawn with the rest in WM_PAINT
      return true;
    case WM_PAINT: {
      if (native_) return false;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(handle_, &ps);
      if (dc) {
        // Ends the paint even when Paint throws; without EndPaint the update region would not be
        // settled. Declared before the canvas, so the canvas is destroyed while the DC is still
        // valid.
        struct EndGuard {
          HWND h;
          PAINTSTRUCT* ps;
          ~EndGuard() { EndPaint(h, ps); }
        } guard{handle_, &ps};
        TCanvas canvas(dc);
        canvas.Font() = font_;
        Paint(canvas);
      }
      return true;
    }
    // The sender supplies the DC, so there is no BeginPaint or EndPaint here.
    // PaintParentBackground relies on this case to draw a parent into a child's DC.
    case WM_PRINTCLIENT: {
      if (native_) return false;
      TCanvas canvas(reinterpret_cast<HDC>(wParam));
      canvas.Font() = font_;
      Paint(canvas);
      return true;
    }
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT && cursor_ != crDefault) {
        ::SetCursor(CursorHandle(cursor_));
        result = TRUE;
        return true;
      }
      return false;
  }
  return false;
}

bool TControl::ParentNotify(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
  switch (msg) {
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      // Background in the control's colour, text in its font colour (grey when disabled).
      HDC dc = reinterpret_cast<HDC>(wParam);
      COLORREF bk = ColorToRGB(Color());
      // The system paints with the returned brush after this call, so the control keeps it as a
      // member. It is compared by resolved RGB value, so a changed system colour also gets a new
      // brush.
      if (!brush_.Get() || static_cast<COLORREF>(brushColor_) != bk) {
        brush_.Reset(CreateSolidBrush(bk));
        brushColor_ = static_cast<TColor>(bk);
      }
      SetTextColor(dc, enabled_ ? ColorToRGB(font_.Color()) : GetSysColor(COLOR_GRAYTEXT));
      SetBkColor(dc, bk);
      result = reinterpret_cast<LRESULT>(brush_.Get());
      return true;
    }
  }
  return false;
}

void TControl::Paint(TCanvas& canvas) {
  RECT r = ClientRect();
  canvas.SetBrushColor(Color());
  canvas.FillRect(r);
}

void TControl::PaintParentBackground(HDC dc, const RECT& r) {
  if (!parent_ || !parent_->Handle()) return;
  int saved = SaveDC(dc);
  // Clipped before the origin moves, because r is in this control's coordinates. With the control
  // at (30, 12), the shift then puts the parent's point (30, 12) at the control's (0, 0).
  // RestoreDC undoes both.
  IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
  POINT org;
  OffsetViewportOrgEx(dc, -Left(), -Top(), &org);
  SendMessageW(parent_->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  RestoreDC(dc, saved);
}

void TControl::Invalidate() {
  if (handle_) InvalidateRect(handle_, nullptr, TRUE);
}

void TControl::Repaint() {
  if (!handle_) return;
  RedrawWindow(handle_, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
}

std::string TControl::Text() const {
  if (!handle_) return std::string();
  int n = GetWindowTextLengthW(handle_);
  // One extra character for the terminator: "abc" needs 4, and the resize to the copied count 3
  // drops it again.
  std::wstring s(static_cast<size_t>(n) + 1, L'\0');
  n = GetWindowTextW(handle_, &s[0], n + 1);
  s.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return Narrow(s);
}

void TControl::SetText(const std::string& text) {
  // Equal text is skipped to avoid a needless repaint. Before the window exists the text is not
  // kept.
  if (!handle_ || Text() == text) return;
  SetWindowTextW(handle_, Widen(text).c_str());
  Invalidate();
}

TColor TControl::Color() const {
  // Climbs until an ancestor has its own colour or no parent, so an inherited colour is looked up
  // each time and not stored.
  if (parentColor_ && parent_) return parent_->Color();
  return color_;
}

void TControl::SetColor(TColor color) {
  // Leaving the parent's colour counts as a change even if color_ already equals the new value,
  // since the colour shown may have been the parent's.
  bool changed = parentColor_ || color_ != color;
  color_ = color;
  parentColor_ = false;
  if (changed) ColorChanged();
}

void TControl::SetParentColor(bool parentColor) {
  if (parentColor_ == parentColor) return;
  parentColor_ = parentColor;
  ColorChanged();
}

void TControl::ParentColorChanged() {
  if (parentColor_) ColorChanged();
}

void TControl::ColorChanged() { Invalidate(); }

// Switching this off keeps the font last taken from the parent.
void TControl::SetParentFont(bool parentFont) {
  parentFont_ = parentFont;
  if (parentFont_) ParentFontChanged();
}

void TControl::ParentFontChanged() {
  if (!parentFont_ || !parent_) return;
  // Unlike the colour, the font is copied, so a parent must announce each change. The flag is set
  // only during the assignment, marking it as inherited.
  settingParentFont_ = true;
  font_ = parent_->Font();
  settingParentFont_ = false;
}

void TControl::FontChanged() {
  if (!handle_) return;
  if (native_) SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Handle()), TRUE);
  Invalidate();
}

void TControl::SetCursor(TCursor cursor) {
  cursor_ = cursor;
  if (!handle_) return;
  // Show the new cursor now when the pointer is over this control.
  POINT pt;
  if (GetCursorPos(&pt)) {
    HWND under = WindowFromPoint(pt);
    // The window under the pointer may be a child of this control, so the message goes to that
    // window.
    if (IsDescendantOrSelf(handle_, under))
      SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
                   MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  }
}

void TControl::SetHint(const std::string& hint) {
  hint_ = hint;
  UpdateTooltip();
}

void TControl::SetShowHint(bool show) {
  showHint_ = show;
  UpdateTooltip();
}

void TControl::UpdateTooltip() {
  if (!handle_ || !form_ || !parent_) return;
  bool want = showHint_ && !hint_.empty();
  // Nothing registered and nothing wanted: return before asking the form for its tooltip window.
  if (!want && !tooltipAdded_) return;
  HWND tip = form_->TooltipWindow();
  if (!tip) return;
  std::wstring text = Widen(hint_);
  TOOLINFOW ti = {};
  // The V2 size leaves out the structure's last field, which older common controls versions
  // reject.
  ti.cbSize = TTTOOLINFOW_V2_SIZE;
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  // hwnd and uId together identify the tool, so adding, updating and deleting must all use the
  // same pair.
  ti.hwnd = parent_->Handle();
  ti.uId = reinterpret_cast<UINT_PTR>(handle_);
  ti.lpszText = &text[0];
  if (!want) {
    SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    tooltipAdded_ = false;
  } else if (!tooltipAdded_) {
    // Stays false when adding fails, so the next hint change tries again.
    tooltipAdded_ = SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)) != 0;
  } else {
    SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
  }
}

// --- TWinControl ---

void TWinControl::FontChanged() {
  TControl::FontChanged();
  // Children with a font of their own ignore the call.
  for (TControl* c : controls_) c->ParentFontChanged();
}

void TWinControl::ColorChanged() {
  TControl::ColorChanged();
  for (TControl* c : controls_) c->ParentColorChanged();
}
