// Controls: lifetime, the binding of object and window, and message dispatch.
#include "splitter/forms/Controls.h"

#include <commctrl.h>

#include <algorithm>

#include "splitter/base/Text.h"
#include "splitter/forms/Errors.h"
#include "splitter/forms/Forms.h"

namespace {

const wchar_t kControlClass[] = L"VelkanControl";
// The one subclass this library puts on a native control.
const UINT_PTR kSubclassId = 1;
// The atom of the library's own window class once registered.
ATOM g_controlClass = 0;

// Ids run from 1001 to 0x7FFF and then start again, so they can repeat; notifications are matched
// by window handle instead.
int NextControlId() {
  static int id = 1000;
  if (++id > 0x7FFF) id = 1001;
  return id;
}

}  // namespace

// Only links the object to its parent and form; the window comes later, from CreateHandle in the
// concrete class's constructor, when virtual calls reach that class.
TControl::TControl(TWinControl* parent) : parent_(parent) {
  if (parent_) {
    form_ = parent_->form_;
    font_ = parent_->Font();
    parent_->controls_.push_back(this);
    if (form_) form_->components_.push_back(this);
  }
  // Installed after the parent's font is copied, so that copy does not count as a change of the
  // control's own font.
  font_.OnChange = [this] {
    if (!settingParentFont_) parentFont_ = false;
    FontChanged();
  };
}

TControl::~TControl() {
  // DestroyWindow sends messages while the derived parts are already gone; this flag makes
  // Dispatch pass them straight to the default handling.
  destroying_ = true;
  OnMessage = nullptr;
  if (handle_) {
    if (GetCapture() == handle_) ReleaseCapture();
    DestroyWindow(handle_);
    handle_ = nullptr;
  }
  // parent_ is null here if the parent was destroyed first: ~TWinControl clears it, so its dead
  // list is not touched.
  if (parent_) {
    auto& v = parent_->controls_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  // A form skips this for itself, because its own members, the component list included, are
  // destroyed before this base destructor runs.
  if (form_ && form_ != this) {
    auto& v = form_->components_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    if (form_->tabScope_ == this) form_->tabScope_ = nullptr;
  }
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
  HINSTANCE inst = GetModuleHandleW(nullptr);
  const wchar_t* cls = p.className;
  if (!cls) {
    if (!g_controlClass) {
      WNDCLASSW wc = {};
      wc.style = CS_HREDRAW | CS_VREDRAW;
      wc.lpfnWndProc = StaticWndProc;
      wc.hInstance = inst;
      wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
      // The program's first icon (resource 1), if it has one, labels its forms in the task bar.
      wc.hIcon = LoadIconW(inst, MAKEINTRESOURCEW(1));
      wc.lpszClassName = kControlClass;
      g_controlClass = RegisterClassW(&wc);
      if (!g_controlClass) RaiseLastOSError("Cannot register the control window class");
    }
    cls = kControlClass;
  }
  // For the library's class, `this` travels to WM_NCCREATE, which sets handle_ before
  // CreateWindowExW returns. A native class gets null and is bound below, so messages sent during
  // its creation do not reach WndProc.
  HWND wnd = CreateWindowExW(p.exStyle, cls, Widen(p.text).c_str(), style, p.left, p.top, p.width,
                             p.height, parentWnd, id, inst, p.className ? nullptr : this);
  if (!wnd) RaiseLastOSError("Cannot create a window of class " + Narrow(cls));
  if (p.className) {
    // A native control: subclass it so that its messages reach WndProc.
    if (!SetWindowSubclass(wnd, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this))) {
      // handle_ is not set yet, so ~TControl, which runs after the throw, would not destroy this
      // window.
      DestroyWindow(wnd);
      throw EVelkanError("Cannot subclass a window of class " + Narrow(cls));
    }
    handle_ = wnd;
    native_ = true;
    // Sent after native_ is set, since DefaultHandler needs it to pass the message on to the
    // native procedure.
    SendMessageW(wnd, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Handle()), FALSE);
  }
  if (parent_) parent_->ChildChanged();
}

LRESULT CALLBACK TControl::StaticWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TControl* self;
  if (msg == WM_NCCREATE) {
    self = static_cast<TControl*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    if (self) {
      self->handle_ = wnd;
      SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
  } else {
    self = reinterpret_cast<TControl*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
  }
  // Messages that arrive before WM_NCCREATE, such as WM_GETMINMAXINFO, find no object yet.
  if (!self) return DefWindowProcW(wnd, msg, wParam, lParam);
  LRESULT r = self->Dispatch(msg, wParam, lParam);
  // The last message a window gets: the object still handles it, then the binding is cut in both
  // directions.
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
    self->handle_ = nullptr;
  }
  return r;
}

LRESULT CALLBACK TControl::SubclassProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR, DWORD_PTR object) {
  TControl* self = reinterpret_cast<TControl*>(object);
  // Unlike in StaticWndProc, this message skips Dispatch, so neither OnMessage nor WndProc sees it
  // for a native control. The call uses wnd because handle_ is already null.
  if (msg == WM_NCDESTROY) {
    RemoveWindowSubclass(wnd, SubclassProc, kSubclassId);
    self->handle_ = nullptr;
    return DefSubclassProc(wnd, msg, wParam, lParam);
  }
  return self->Dispatch(msg, wParam, lParam);
}

LRESULT TControl::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The order is fixed: default handling during destruction, then the OnMessage hook, then
  // WndProc. A hook that returns true keeps the message from WndProc.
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
  if (native_) return DefSubclassProc(handle_, msg, wParam, lParam);
  return DefWindowProcW(handle_, msg, wParam, lParam);
}

LRESULT TControl::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // AppearanceMessage is asked only when InputMessage returns false; if both do, result is dropped
  // and the default handling answers.
  if (InputMessage(msg, wParam, lParam, result) || AppearanceMessage(msg, wParam, lParam, result))
    return result;
  return DefaultHandler(msg, wParam, lParam);
}

LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
  // SendMessageW goes through the window procedure, so OnMessage and overrides see the message as
  // well. Without a window the answer is 0.
  return handle_ ? SendMessageW(handle_, msg, wParam, lParam) : 0;
}

// --- TWinControl ---

TWinControl::~TWinControl() {
  // Children still alive (declared after their parent is the rule; this is the safety net).
  for (TControl* c : controls_) c->parent_ = nullptr;
}

LRESULT TWinControl::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Aligning does not consume WM_SIZE, which continues through the handling below.
  if (msg == WM_SIZE) AlignControls();
  LRESULT result = 0;
  if (ChildNotification(msg, wParam, lParam, result)) return result;
  return TControl::WndProc(msg, wParam, lParam);
}

TControl* TWinControl::ChildFromHandle(HWND wnd) const {
  for (TControl* c : controls_)
    if (wnd && c->handle_ == wnd) return c;
  return nullptr;
}

// Notifications a window receives about one of its child controls (WM_COMMAND, the scroll
// messages, WM_CTLCOLORxxx, with the child's window in lParam) go to that child's object.
bool TWinControl::ChildNotification(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    case WM_COMMAND:
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSCROLLBAR:
      // lParam is 0 for menu commands and for the window's own scroll bars, so no child matches
      // and the window handles them itself. Only direct children are searched.
      if (TControl* child = ChildFromHandle(reinterpret_cast<HWND>(lParam)))
        return child->ParentNotify(msg, wParam, lParam, result);
      break;
  }
  return false;
}
