#include "splitter/ui/Scaling.h"

#include "splitter/base/DllSearch.h"

namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

int SystemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : kDesignDpi;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kDesignDpi;
}

}  // namespace

int WindowDpi(HWND wnd) {
  // Looked up at run time: the functions are missing on the older systems the program runs on.
  static const auto forWindow = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (forWindow && wnd) {
    if (UINT dpi = forWindow(wnd)) return static_cast<int>(dpi);
  }
  // shcore is a KnownDLL from 8.1 on only; before that (7 and 8) a bare name would be searched
  // in the program's folder.
  static const HMODULE shcore = LoadSystemLibrary(L"shcore.dll");
  static const auto forMonitor =
      shcore ? reinterpret_cast<GetDpiForMonitorFn>(
                   reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")))
             : nullptr;
  if (forMonitor && wnd) {
    UINT x = 0, y = 0;
    const int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI
    if (forMonitor(MonitorFromWindow(wnd, MONITOR_DEFAULTTONEAREST), kEffectiveDpi, &x, &y) ==
            S_OK &&
        x)
      return static_cast<int>(x);
  }
  return SystemDpi();
}

void TDesignLayout::Record(TForm& form) {
  form_ = &form;
  formFont_ = {form.Font().Name(), form.Font().Height()};
  entries_.clear();
  for (TControl* c : form.Components()) {
    const RECT bounds = {c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height()};
    // The third field notes whether the control has a font of its own; Apply leaves the others to
    // inherit from their parent.
    entries_.push_back({c, bounds, !c->ParentFont(), {c->Font().Name(), c->Font().Height()}});
  }
}

void TDesignLayout::Apply(int dpi) const {
  if (!form_) return;
  // The form's font reaches every control that takes its parent's font.
  form_->Font().SetName(FaceForDpi(formFont_.face, dpi));
  form_->Font().SetHeight(Scale(formFont_.height, dpi));
  for (const Entry& e : entries_) {
    if (!e.ownFont) continue;
    e.control->Font().SetName(FaceForDpi(e.font.face, dpi));
    e.control->Font().SetHeight(Scale(e.font.height, dpi));
  }
  // Bounds follow the fonts, so they override any size a font change may have caused. Width and
  // height are scaled by themselves, not as edges, so controls of equal design width stay equal
  // wherever they stand.
  for (const Entry& e : entries_) {
    const RECT& b = e.bounds;
    e.control->SetBounds(Scale(b.left, dpi), Scale(b.top, dpi), Scale(b.right - b.left, dpi),
                         Scale(b.bottom - b.top, dpi));
  }
  form_->AlignControls();
  for (const Entry& e : entries_) {
    if (auto* container = dynamic_cast<TWinControl*>(e.control)) container->AlignControls();
  }
}

// Gives the unscaled bounds from Record, or an empty rectangle for a control that was not
// recorded.
RECT TDesignLayout::Design(const TControl& control) const {
  for (const Entry& e : entries_)
    if (e.control == &control) return e.bounds;
  return RECT{0, 0, 0, 0};
}

void MoveToSuggestedPlace(HWND wnd, LPARAM suggestedRect) {
  const RECT* suggested = reinterpret_cast<const RECT*>(suggestedRect);
  // Just the position is taken over; SWP_NOSIZE makes the two zeros ignored, so the window keeps
  // its current size.
  SetWindowPos(wnd, nullptr, suggested->left, suggested->top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
