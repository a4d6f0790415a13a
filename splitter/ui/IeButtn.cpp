#include "splitter/ui/IeButtn.h"

#include "splitter/forms/Messages.h"

TIeButtn::TIeButtn(TWinControl* parent, const std::string& caption, int left, int top, int width,
                   int height)
    : TCustomPanel(parent, left, top, width, height) {
  SetBevelOuter(bvNone);
  SetBorderStyle(bsSingle);
  SetCaption(caption);
  SetTabStop(true);  // a button: Tab reaches it, Enter and Space press it
}

TIeButtn::~TIeButtn() = default;

LRESULT TIeButtn::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case VM_MOUSEENTER:
      mouseOutside_ = false;
      SetBevelOuter(bvRaised);
      break;
    case VM_MOUSELEAVE:
      mouseOutside_ = true;
      SetBevelOuter(bvNone);
      break;
    case WM_LBUTTONDOWN: {
      LRESULT r = TCustomPanel::WndProc(msg, wParam, lParam);
      if (Enabled()) SetBevelOuter(bvLowered);
      return r;
    }
    case WM_LBUTTONUP: {
      // The base delivers the click when the button is released over the control.
      bool enabled = Enabled();
      LRESULT r = TCustomPanel::WndProc(msg, wParam, lParam);
      if (enabled && !mouseOutside_ && Handle()) SetBevelOuter(bvRaised);
      return r;
    }
  }
  return TCustomPanel::WndProc(msg, wParam, lParam);
}

// The window stays enabled so that a disabled button still hovers; the base withholds mouse
// events and clicks while the Enabled flag is off. It looks the same either way.
void TIeButtn::ApplyEnabled() {}
