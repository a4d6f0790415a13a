#include "splitter/forms/Forms.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>

#include "splitter/base/Text.h"
#include "splitter/forms/Dialogs.h"
#include "splitter/forms/Errors.h"
#include "splitter/forms/Menus.h"

TApplication Application;

namespace {

DWORD FormStyle(TBorderStyle b) {
  switch (b) {
    case bsNone:
      return WS_POPUP | WS_MINIMIZEBOX;
    case bsSingle:
      return WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    case bsDialog:
      return WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    case bsToolWindow:
      return WS_POPUP | WS_CAPTION | WS_SYSMENU;
    case bsSizeToolWin:
      return WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
    case bsSizeable:
      break;
  }
  return WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
}

DWORD FormExStyle(TBorderStyle b) {
  switch (b) {
    case bsDialog:
      return WS_EX_DLGMODALFRAME;
    case bsToolWindow:
    case bsSizeToolWin:
      return WS_EX_TOOLWINDOW;
    default:
      return 0;
  }
}

void AppErrorHandler(const std::string& text) { Dialogs().ShowError(text); }

// The system's lower-case rule, over the whole text (surrogate pairs included).
std::string SystemLower(const std::string& utf8) {
  std::wstring text = Widen(utf8);
  if (!text.empty()) CharLowerBuffW(&text[0], static_cast<DWORD>(text.size()));
  return Narrow(text);
}

}  // namespace

// --- TForm ---

TForm::TForm(TForm* owner) : TWinControl(nullptr), owner_(owner) {
  form_ = this;
  SetColor(clBtnFace);
  canvas_.Font() = Font();
  CreateParams p;
  p.style = FormStyle(borderStyle_) | WS_CLIPCHILDREN;
  p.exStyle = FormExStyle(borderStyle_);
  p.left = 100;
  p.top = 100;
  p.width = 320;
  p.height = 240;
  CreateHandle(p);
  Application.FormCreated(this);
}

TForm::~TForm() {
  ReleaseCanvasDC();
  destroying_ = true;
  for (TControl* c : components_) c->form_ = nullptr;
  components_.clear();
  Application.FormDestroyed(this);
  if (handle_) {
    HWND h = handle_;
    DestroyWindow(h);  // the tooltip window, owned by the form, goes with it
    handle_ = nullptr;
  }
  tooltip_ = nullptr;
}

std::string TForm::Text() const { return caption_; }

void TForm::SetText(const std::string& text) {
  caption_ = text;
  if (!handle_) return;
  // The main form's window text is the application title: it labels the task-bar button.
  SetWindowTextW(handle_,
                 Widen(Application.MainForm() == this ? Application.Title() : caption_).c_str());
}

void TForm::SetBorderStyle(TBorderStyle style) {
  borderStyle_ = style;
  ApplyBorderStyle();
}

void TForm::ApplyBorderStyle() {
  if (!handle_) return;
  int cw = ClientWidth(), ch = ClientHeight();
  LONG_PTR visible = GetWindowLongPtrW(handle_, GWL_STYLE) & WS_VISIBLE;
  SetWindowLongPtrW(handle_, GWL_STYLE,
                    static_cast<LONG_PTR>(FormStyle(borderStyle_) | WS_CLIPCHILDREN) | visible);
  SetWindowLongPtrW(handle_, GWL_EXSTYLE, static_cast<LONG_PTR>(FormExStyle(borderStyle_)));
  SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  SetClientSize(cw, ch);
}

void TForm::SetClientWidth(int width) { SetClientSize(width, ClientHeight()); }
void TForm::SetClientHeight(int height) { SetClientSize(ClientWidth(), height); }

void TForm::SetClientSize(int width, int height) {
  if (!handle_) return;
  // The frame as the window has it now (measured, not computed: the display may draw none).
  for (int pass = 0; pass < 2; ++pass) {
    RECT wr, cr;
    GetWindowRect(handle_, &wr);
    GetClientRect(handle_, &cr);
    int fw = (wr.right - wr.left) - cr.right, fh = (wr.bottom - wr.top) - cr.bottom;
    if (cr.right == width && cr.bottom == height) return;
    SetWindowPos(handle_, nullptr, 0, 0, width + fw, height + fh,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void TForm::SetAcceptFiles(bool accept) {
  if (handle_) DragAcceptFiles(handle_, accept ? TRUE : FALSE);
}

void TForm::SetVisible(bool visible) {
  if (!handle_) return;
  if (visible) {
    // No focus marks for mouse users: the system's controls hide theirs until Tab is used.
    if (!focusCues_)
      SendMessageW(handle_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
    ShowWindow(handle_, SW_SHOW);
    UpdateWindow(handle_);
  } else {
    ShowWindow(handle_, SW_HIDE);
  }
}

namespace {
struct ModalDisabler {
  HWND keep;
  std::vector<HWND> disabled;
  static BOOL CALLBACK Collect(HWND w, LPARAM self) {
    auto* d = reinterpret_cast<ModalDisabler*>(self);
    if (w != d->keep && IsWindowVisible(w) && IsWindowEnabled(w)) d->disabled.push_back(w);
    return TRUE;
  }
  explicit ModalDisabler(HWND k) : keep(k) {
    EnumThreadWindows(GetCurrentThreadId(), Collect, reinterpret_cast<LPARAM>(this));
    for (HWND w : disabled) EnableWindow(w, FALSE);
  }
  ~ModalDisabler() {
    for (HWND w : disabled)
      if (IsWindow(w)) EnableWindow(w, TRUE);
  }
};
}  // namespace

TModalResult TForm::ShowModal() {
  if (modal_ || !handle_) return mrCancel;
  modalResult_ = mrNone;
  modal_ = true;
  {
    ModalDisabler disabler(handle_);
    struct ModalEnd {
      TForm* f;
      ~ModalEnd() {
        HWND back = f->owner_ ? f->owner_->Handle()
                              : (Application.MainForm() && Application.MainForm() != f
                                     ? Application.MainForm()->Handle()
                                     : nullptr);
        f->modal_ = false;
        if (back && IsWindow(back)) EnableWindow(back, TRUE);
        if (back && IsWindowVisible(back)) SetActiveWindow(back);
        if (f->handle_) ShowWindow(f->handle_, SW_HIDE);
      }
    } end{this};
    SetVisible(true);
    while (modalResult_ == mrNone) {
      if (!IsWindowVisible(handle_)) {
        modalResult_ = mrCancel;
        break;
      }
      MSG m;
      BOOL r = GetMessageW(&m, nullptr, 0, 0);
      if (r == 0) {
        PostQuitMessage(static_cast<int>(m.wParam));  // for the outer loop
        modalResult_ = mrCancel;
        break;
      }
      if (r < 0) {
        modalResult_ = mrCancel;
        break;
      }
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
  return modalResult_;
}

void TForm::Close() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  if (!canClose) return;
  bool isMain = Application.MainForm() == this;
  TCloseAction action = isMain ? caFree : caHide;
  if (OnClose) OnClose(this, action);
  if (action == caNone) return;
  if (modal_) {
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
    return;
  }
  if (isMain) {
    Application.Terminate();
    Hide();
  } else if (action == caMinimize) {
    ShowWindow(handle_, SW_MINIMIZE);
  } else {
    Hide();  // caHide and caFree: the object belongs to its owner in C++, so it is only hidden
  }
}

TCanvas& TForm::Canvas() {
  if (!canvas_.Handle() && handle_) {
    screenDC_ = GetDC(handle_);
    canvas_.SetHandle(screenDC_);
  }
  return canvas_;
}

void TForm::ReleaseCanvasDC() {
  if (screenDC_) {
    if (canvas_.Handle() == screenDC_) canvas_.SetHandle(nullptr);
    ReleaseDC(handle_, screenDC_);
    screenDC_ = nullptr;
  }
}

void TForm::Paint(TCanvas& canvas) {
  canvas.SetBrushColor(Color());
  canvas.FillRect(ClientRect());
  if (OnPaint) {
    ReleaseCanvasDC();
    canvas_.SetHandle(canvas.Handle());
    struct Reset {
      TCanvas& c;
      ~Reset() { c.SetHandle(nullptr); }
    } reset{canvas_};
    OnPaint(this);
  }
}

HWND TForm::TooltipWindow() {
  if (!tooltip_ && handle_) {
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                               WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, handle_, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    if (tooltip_) {
      SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 400);
      SendMessageW(tooltip_, TTM_ACTIVATE, Application.ShowHint() ? TRUE : FALSE, 0);
    }
  }
  return tooltip_;
}

void TForm::ShowContextMenu(LPARAM lParam) {
  POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  if (lParam == -1) GetCursorPos(&pt);
  popupMenu_->Popup(pt.x, pt.y);
}

LRESULT TForm::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CLOSE:
      Close();
      return 0;
    case WM_CONTEXTMENU:
      if (popupMenu_) {
        ShowContextMenu(lParam);
        return 0;
      }
      break;
    case WM_ENTERMENULOOP:
      // A menu, however it was opened (click, key, context), never lies under a tooltip: the
      // tooltip goes and shows nothing until the menu has closed.
      if (tooltip_) {
        SendMessageW(tooltip_, TTM_POP, 0, 0);
        SendMessageW(tooltip_, TTM_ACTIVATE, FALSE, 0);
      }
      break;
    case WM_EXITMENULOOP:
      if (tooltip_) SendMessageW(tooltip_, TTM_ACTIVATE, Application.ShowHint() ? TRUE : FALSE, 0);
      break;
    case WM_COMMAND:
      if (lParam == 0 && HIWORD(wParam) <= 1) {
        if (TMenuItem* item = TMenuItem::FromCommand(LOWORD(wParam))) {
          item->Click();
          return 0;
        }
      }
      break;
    case WM_DROPFILES: {
      HDROP drop = reinterpret_cast<HDROP>(wParam);
      struct Finish {
        HDROP d;
        ~Finish() { DragFinish(d); }
      } finish{drop};
      // Each name's length is asked first, so a path of any length arrives whole.
      UINT n = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
      std::vector<std::string> files;
      for (UINT i = 0; i < n; ++i) {
        UINT len = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring s(len + 1, L'\0');
        len = DragQueryFileW(drop, i, &s[0], len + 1);
        s.resize(len);
        files.push_back(NarrowName(s));  // a name without a UTF-8 form stays recognisable
      }
      if (OnDropFiles) OnDropFiles(this, files);
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        // The focused control gets the focus back when the form is active again (after a
        // modal box, or another program), as in a dialog.
        HWND focus = GetFocus();
        lastFocus_ = focus && IsChild(handle_, focus) ? focus : nullptr;
        break;
      }
      if (!HIWORD(wParam) && lastFocus_ && IsChild(handle_, lastFocus_) &&
          IsWindowVisible(lastFocus_) && IsWindowEnabled(lastFocus_)) {
        ::SetFocus(lastFocus_);
        return 0;
      }
      break;
    case WM_SHOWWINDOW:
      if (wParam && OnShow) OnShow(this);
      break;
  }
  return TWinControl::WndProc(msg, wParam, lParam);
}

// --- TApplication ---

TApplication::TApplication() { SetExceptionHandler(AppErrorHandler); }

void TApplication::Initialize() {
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&icc);
  SetExceptionHandler(AppErrorHandler);
}

std::string TApplication::ExeName() const {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, &buf[0], static_cast<DWORD>(buf.size()));
    if (n == 0) return std::string();
    if (n < buf.size()) {
      buf.resize(n);
      return Narrow(buf);
    }
    buf.resize(buf.size() * 2);  // cut: a longer buffer
  }
}

std::string TApplication::Title() const {
  return titleSet_ ? title_ : TitleFromExeName(ExeName(), SystemLower);
}

void TApplication::SetTitle(const std::string& title) {
  title_ = title;
  titleSet_ = true;
  if (mainForm_ && mainForm_->Handle()) SetWindowTextW(mainForm_->Handle(), Widen(title).c_str());
}

void TApplication::SetMainForm(TForm* form) {
  TForm* old = mainForm_;
  mainForm_ = form;
  if (old && old != form && old->Handle())
    SetWindowTextW(old->Handle(), Widen(old->Text()).c_str());
  if (form && form->Handle()) SetWindowTextW(form->Handle(), Widen(Title()).c_str());
}

void TApplication::FormCreated(TForm* form) {
  if (!mainForm_) SetMainForm(form);
}

void TApplication::FormDestroyed(TForm* form) {
  if (mainForm_ == form) mainForm_ = nullptr;
}

int TApplication::Run() {
  terminated_ = false;
  exitCode_ = 0;
  if (mainForm_ && !mainForm_->Visible()) mainForm_->Show();
  MSG m;
  while (!terminated_) {
    BOOL r = GetMessageW(&m, nullptr, 0, 0);
    if (r == 0) {
      exitCode_ = static_cast<int>(m.wParam);
      break;
    }
    if (r < 0) break;
    try {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    } catch (...) {
      HandleException(std::current_exception());
    }
  }
  terminated_ = true;
  return exitCode_;
}

void TApplication::Terminate() {
  terminated_ = true;
  PostQuitMessage(0);
}

void TApplication::Minimize() {
  if (mainForm_ && mainForm_->Handle()) ShowWindow(mainForm_->Handle(), SW_MINIMIZE);
}

void TApplication::Restore() {
  if (mainForm_ && mainForm_->Handle()) ShowWindow(mainForm_->Handle(), SW_RESTORE);
}

void TApplication::HandleException(std::exception_ptr e) { ShowException(e); }
