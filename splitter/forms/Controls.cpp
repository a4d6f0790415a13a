#include "splitter/forms/Controls.h"

#include <commctrl.h>

#include <algorithm>

#include "splitter/forms/Errors.h"
#include "splitter/forms/Forms.h"
#include "splitter/forms/Messages.h"

namespace {

const char kObjectProp[] = "VelkanControl";
const char kControlClass[] = "VelkanControl";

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

bool IsDescendantOrSelf(HWND ancestor, HWND wnd) {
  return wnd == ancestor || (wnd && IsChild(ancestor, wnd));
}

int NextControlId() {
  static int id = 1000;
  if (++id > 0x7FFF) id = 1001;
  return id;
}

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

// --- TControl ---

TControl::TControl(TWinControl* parent) : parent_(parent) {
  if (parent_) {
    form_ = parent_->form_;
    font_ = parent_->Font();
    parent_->controls_.push_back(this);
    if (form_) form_->components_.push_back(this);
  }
  font_.OnChange = [this] {
    if (!settingParentFont_) parentFont_ = false;
    FontChanged();
  };
}

TControl::~TControl() {
  destroying_ = true;
  OnMessage = nullptr;
  if (handle_) {
    if (GetCapture() == handle_) ReleaseCapture();
    DestroyWindow(handle_);
    handle_ = nullptr;
  }
  if (parent_) {
    auto& v = parent_->controls_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  if (form_ && form_ != this) {
    auto& v = form_->components_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    if (form_->tabScope_ == this) form_->tabScope_ = nullptr;
  }
}

TControl* TControl::FromHandle(HWND wnd) {
  return wnd ? static_cast<TControl*>(GetPropA(wnd, kObjectProp)) : nullptr;
}

TForm* TControl::OwnerForm() const { return form_; }

void TControl::CreateHandle(const CreateParams& p) {
  HWND parentWnd = parent_ ? parent_->Handle() : nullptr;
  DWORD style = p.style;
  HMENU id = nullptr;
  if (parent_) {
    style |= WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(NextControlId()));
  } else if (form_ && form_->Owner()) {
    parentWnd = form_->Owner()->Handle();  // owner window of a top-level form
  }
  HINSTANCE inst = GetModuleHandleA(nullptr);
  const char* cls = p.className;
  if (!cls) {
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc = {};
      wc.style = CS_HREDRAW | CS_VREDRAW;
      wc.lpfnWndProc = StaticWndProc;
      wc.hInstance = inst;
      wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
      // The program's first icon (resource 1), if it has one, labels its forms in the task bar.
      wc.hIcon = LoadIconA(inst, MAKEINTRESOURCEA(1));
      wc.lpszClassName = kControlClass;
      if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        RaiseLastOSError("Cannot register the control window class");
      registered = true;
    }
    cls = kControlClass;
  }
  HWND wnd = CreateWindowExA(p.exStyle, cls, p.text.c_str(), style, p.left, p.top, p.width,
                             p.height, parentWnd, id, inst, p.className ? nullptr : this);
  if (!wnd) RaiseLastOSError(std::string("Cannot create a window of class ") + cls);
  if (p.className) {
    // A native control: subclass it so that its messages reach WndProc.
    handle_ = wnd;
    SetPropA(wnd, kObjectProp, this);
    SetWindowLongPtrA(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    nativeProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassWndProc)));
    SendMessageA(wnd, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Handle()), FALSE);
  }
  if (parent_) parent_->ChildChanged();
}

LRESULT CALLBACK TControl::StaticWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TControl* self;
  if (msg == WM_NCCREATE) {
    self = static_cast<TControl*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    if (self) {
      self->handle_ = wnd;
      SetWindowLongPtrA(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
      SetPropA(wnd, kObjectProp, self);
    }
  } else {
    self = reinterpret_cast<TControl*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
  }
  if (!self) return DefWindowProcA(wnd, msg, wParam, lParam);
  LRESULT r = self->Dispatch(msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrA(wnd, GWLP_USERDATA, 0);
    RemovePropA(wnd, kObjectProp);
    self->handle_ = nullptr;
  }
  return r;
}

LRESULT CALLBACK TControl::SubclassWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TControl* self = static_cast<TControl*>(GetPropA(wnd, kObjectProp));
  if (!self) return DefWindowProcA(wnd, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    WNDPROC native = self->nativeProc_;
    SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(native));
    RemovePropA(wnd, kObjectProp);
    SetWindowLongPtrA(wnd, GWLP_USERDATA, 0);
    self->handle_ = nullptr;
    return CallWindowProcA(native, wnd, msg, wParam, lParam);
  }
  return self->Dispatch(msg, wParam, lParam);
}

LRESULT TControl::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (destroying_) return DefaultHandler(msg, wParam, lParam);
  try {
    if (OnMessage) {
      LRESULT result = 0;
      if (OnMessage(msg, wParam, lParam, result)) return result;
    }
    return WndProc(msg, wParam, lParam);
  } catch (...) {
    // No exception crosses a window procedure: show it and carry on.
    ShowException(std::current_exception());
    return 0;
  }
}

LRESULT TControl::DefaultHandler(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (nativeProc_) return CallWindowProcA(nativeProc_, handle_, msg, wParam, lParam);
  return DefWindowProcA(handle_, msg, wParam, lParam);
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

// Key routing: the form sees the key first when KeyPreview is on; a key set to 0 stops.
// Returns false (swallow) when the key was discarded.
bool TControl::KeyMessage(UINT msg, WPARAM& wParam, bool& swallow) {
  swallow = false;
  TForm* form = form_;
  bool preview = form && form != this && form->KeyPreview();
  if (msg == WM_CHAR) {
    char key = static_cast<char>(wParam);
    if (preview && form->OnKeyPress) form->OnKeyPress(form, key);
    if (key && OnKeyPress) OnKeyPress(this, key);
    if (!key) swallow = true;
    wParam = static_cast<unsigned char>(key);
    return true;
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
  if (!key) swallow = true;
  wParam = key;
  return true;
}

LRESULT TControl::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // A control that keeps its window enabled while its Enabled flag is off (the hover button)
  // still tracks the mouse for hovering, but gets no mouse events or clicks.
  bool inert = !enabled_ && !nativeProc_;
  switch (msg) {
    case WM_ERASEBKGND:
      if (!nativeProc_) return 1;  // drawn with the rest in WM_PAINT
      break;
    case WM_PAINT:
      if (!nativeProc_) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(handle_, &ps);
        if (dc) {
          struct EndGuard {
            HWND h;
            PAINTSTRUCT* ps;
            ~EndGuard() { EndPaint(h, ps); }
          } guard{handle_, &ps};
          TCanvas canvas(dc);
          canvas.Font() = font_;
          Paint(canvas);
        }
        return 0;
      }
      break;
    case WM_PRINTCLIENT:
      if (!nativeProc_) {
        TCanvas canvas(reinterpret_cast<HDC>(wParam));
        canvas.Font() = font_;
        Paint(canvas);
        return 0;
      }
      break;
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT && cursor_ != crDefault) {
        ::SetCursor(CursorHandle(cursor_));
        return TRUE;
      }
      break;
    case WM_MOUSEMOVE: {
      int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
      TrackHover(x, y);
      if (!inert && OnMouseMove) OnMouseMove(this, ShiftStateFromMouse(wParam), x, y);
      if (inert) return 0;
      break;
    }
    case WM_MOUSELEAVE:
      // While the button is held the pointer's moves decide (the capture keeps them coming).
      if (hovered_ && GetCapture() != handle_) {
        hovered_ = false;
        Perform(VM_MOUSELEAVE);
      }
      break;
    case VM_MOUSEENTER:
      if (OnMouseEnter) OnMouseEnter(this);
      return 0;
    case VM_MOUSELEAVE:
      if (OnMouseLeave) OnMouseLeave(this);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      if (inert) return 0;
      int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
      TMouseButton b = msg == WM_RBUTTONDOWN ? mbRight : msg == WM_MBUTTONDOWN ? mbMiddle : mbLeft;
      if (b == mbLeft && capturesClicks_) {
        SetCapture(handle_);
        pressed_ = true;
        TrackHover(x, y);
      }
      if (OnMouseDown) OnMouseDown(this, b, ShiftStateFromMouse(wParam), x, y);
      if (capturesClicks_) return 0;
      break;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      if (inert) return 0;
      int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
      TMouseButton b = msg == WM_RBUTTONUP ? mbRight : msg == WM_MBUTTONUP ? mbMiddle : mbLeft;
      if (b == mbLeft && capturesClicks_) {
        bool clicked = pressed_ && GetCapture() == handle_;
        pressed_ = false;
        if (GetCapture() == handle_) ReleaseCapture();
        RECT rc;
        GetClientRect(handle_, &rc);
        POINT pt = {x, y};
        bool inside = PtInRect(&rc, pt) != 0;
        if (hovered_) {
          // Hover tracking may have been cancelled by the capture: arm it again.
          TRACKMOUSEEVENT tme = {sizeof tme, TME_LEAVE, handle_, 0};
          TrackMouseEvent(&tme);
        }
        if (clicked && inside) Click();
      }
      if (OnMouseUp && handle_) OnMouseUp(this, b, ShiftStateFromMouse(wParam), x, y);
      if (capturesClicks_) return 0;
      break;
    }
    case WM_CAPTURECHANGED:
      pressed_ = false;
      break;
    case WM_SETFOCUS:
      if (OnEnter) OnEnter(this);
      if (!nativeProc_) Invalidate();  // the focus mark
      break;
    case WM_KILLFOCUS:
      if (OnExit) OnExit(this);
      if (!nativeProc_) Invalidate();
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR: {
      bool swallow;
      KeyMessage(msg, wParam, swallow);
      if (swallow || NavigationKey(msg, wParam, lParam)) return 0;
      break;
    }
    case WM_CONTEXTMENU:
      // Native controls would show their own menu: the form's context menu rules everywhere.
      if (nativeProc_ && parent_)
        return SendMessageA(parent_->Handle(), WM_CONTEXTMENU, wParam, lParam);
      break;
    case WM_COMMAND:
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSCROLLBAR:
      if (lParam) {
        TControl* child = FromHandle(reinterpret_cast<HWND>(lParam));
        LRESULT result = 0;
        if (child && child != this && child->ParentNotify(msg, wParam, lParam, result))
          return result;
      }
      break;
  }
  return DefaultHandler(msg, wParam, lParam);
}

bool TControl::ParentNotify(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
  switch (msg) {
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      // Background in the control's colour, text in its font colour (grey when disabled).
      HDC dc = reinterpret_cast<HDC>(wParam);
      COLORREF bk = ColorToRGB(Color());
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
  IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
  POINT org;
  OffsetViewportOrgEx(dc, -Left(), -Top(), &org);
  SendMessageA(parent_->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  RestoreDC(dc, saved);
}

void TControl::Click() {
  if (enabled_ && OnClick) OnClick(this);
}

// --- geometry ---

namespace {
RECT BoundsInParent(HWND wnd) {
  RECT r = {0, 0, 0, 0};
  if (!wnd) return r;
  GetWindowRect(wnd, &r);
  HWND parent = (GetWindowLongA(wnd, GWL_STYLE) & WS_CHILD) ? GetParent(wnd) : nullptr;
  if (parent) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}
}  // namespace

int TControl::Left() const { return BoundsInParent(handle_).left; }
int TControl::Top() const { return BoundsInParent(handle_).top; }
int TControl::Width() const {
  RECT r = BoundsInParent(handle_);
  return r.right - r.left;
}
int TControl::Height() const {
  RECT r = BoundsInParent(handle_);
  return r.bottom - r.top;
}
void TControl::SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
void TControl::SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
void TControl::SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
void TControl::SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }

void TControl::SetBounds(int left, int top, int width, int height) {
  if (!handle_) return;
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  MoveWindow(handle_, left, top, width, height, TRUE);
  if (parent_) parent_->ChildChanged();
}

int TControl::ClientWidth() const {
  RECT r = ClientRect();
  return r.right;
}
int TControl::ClientHeight() const {
  RECT r = ClientRect();
  return r.bottom;
}
RECT TControl::ClientRect() const {
  RECT r = {0, 0, 0, 0};
  if (handle_) GetClientRect(handle_, &r);
  return r;
}
POINT TControl::ClientToScreen(POINT p) const {
  ::ClientToScreen(handle_, &p);
  return p;
}
POINT TControl::ScreenToClient(POINT p) const {
  ::ScreenToClient(handle_, &p);
  return p;
}

void TControl::SetAlign(TAlign align) {
  align_ = align;
  if (parent_) parent_->AlignControls();
}

bool TControl::Visible() const {
  return handle_ && (GetWindowLongA(handle_, GWL_STYLE) & WS_VISIBLE);
}

void TControl::SetVisible(bool visible) {
  if (!handle_) return;
  ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE);
  if (parent_) parent_->ChildChanged();
}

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

std::string TControl::Text() const {
  if (!handle_) return std::string();
  int n = GetWindowTextLengthA(handle_);
  std::string s(static_cast<size_t>(n) + 1, '\0');
  n = GetWindowTextA(handle_, &s[0], n + 1);
  s.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return s;
}

void TControl::SetText(const std::string& text) {
  if (!handle_ || Text() == text) return;
  SetWindowTextA(handle_, text.c_str());
  Invalidate();
}

TColor TControl::Color() const {
  if (parentColor_ && parent_) return parent_->Color();
  return color_;
}

void TControl::SetColor(TColor color) {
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

void TControl::SetParentFont(bool parentFont) {
  parentFont_ = parentFont;
  if (parentFont_) ParentFontChanged();
}

void TControl::ParentFontChanged() {
  if (!parentFont_ || !parent_) return;
  settingParentFont_ = true;
  font_ = parent_->Font();
  settingParentFont_ = false;
}

void TControl::FontChanged() {
  if (!handle_) return;
  if (nativeProc_)
    SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Handle()), TRUE);
  Invalidate();
}

void TControl::SetCursor(TCursor cursor) {
  cursor_ = cursor;
  if (!handle_) return;
  // Show the new cursor now when the pointer is over this control.
  POINT pt;
  if (GetCursorPos(&pt)) {
    HWND under = WindowFromPoint(pt);
    if (IsDescendantOrSelf(handle_, under))
      SendMessageA(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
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
  if (!want && !tooltipAdded_) return;
  HWND tip = form_->TooltipWindow();
  if (!tip) return;
  TOOLINFOA ti = {};
  ti.cbSize = TTTOOLINFOA_V2_SIZE;
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = parent_->Handle();
  ti.uId = reinterpret_cast<UINT_PTR>(handle_);
  ti.lpszText = const_cast<char*>(hint_.c_str());
  if (!want) {
    SendMessageA(tip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    tooltipAdded_ = false;
  } else if (!tooltipAdded_) {
    tooltipAdded_ = SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)) != 0;
  } else {
    SendMessageA(tip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
  }
}

void TControl::SetFocus() {
  if (handle_) ::SetFocus(handle_);
}
bool TControl::Focused() const { return handle_ && GetFocus() == handle_; }

void TControl::BringToFront() {
  if (!handle_) return;
  SetWindowPos(handle_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TControl::SendToBack() {
  if (!handle_) return;
  SetWindowPos(handle_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TControl::Invalidate() {
  if (handle_) InvalidateRect(handle_, nullptr, TRUE);
}

void TControl::Repaint() {
  if (!handle_) return;
  RedrawWindow(handle_, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
}

void TControl::Update() {
  if (handle_) UpdateWindow(handle_);
}

LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
  return handle_ ? SendMessageA(handle_, msg, wParam, lParam) : 0;
}

// --- TWinControl ---

TWinControl::~TWinControl() {
  // Children still alive (declared after their parent is the rule; this is the safety net).
  for (TControl* c : controls_) c->parent_ = nullptr;
}

LRESULT TWinControl::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SIZE) AlignControls();
  return TControl::WndProc(msg, wParam, lParam);
}

void TWinControl::FontChanged() {
  TControl::FontChanged();
  for (TControl* c : controls_) c->ParentFontChanged();
}

void TWinControl::ColorChanged() {
  TControl::ColorChanged();
  for (TControl* c : controls_) c->ParentColorChanged();
}

void TWinControl::AlignControls() {
  if (!handle_) return;
  RECT r = ClientRect();
  for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (TControl* c : controls_) {
      if (c->align_ != pass || !c->Visible()) continue;
      int w = c->Width(), h = c->Height();
      switch (pass) {
        case alTop:
          MoveWindow(c->handle_, r.left, r.top, r.right - r.left, h, TRUE);
          r.top += h;
          break;
        case alBottom:
          MoveWindow(c->handle_, r.left, r.bottom - h, r.right - r.left, h, TRUE);
          r.bottom -= h;
          break;
        case alLeft:
          MoveWindow(c->handle_, r.left, r.top, w, r.bottom - r.top, TRUE);
          r.left += w;
          break;
        case alRight:
          MoveWindow(c->handle_, r.right - w, r.top, w, r.bottom - r.top, TRUE);
          r.right -= w;
          break;
        case alClient:
          MoveWindow(c->handle_, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
          break;
        case alNone:
          break;
      }
    }
  }
}
