// A form's layout at the display's resolution: the places, sizes and fonts its controls were
// built with are the design figures (96 DPI); they are recorded once and applied at any DPI
// through Scale (splitter/ui/Dpi.h), at start and when the window moves to a monitor of another
// resolution (WM_DPICHANGED).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "splitter/forms/Forms.h"
#include "splitter/ui/Dpi.h"

// The resolution of the monitor a window is on: the window's own DPI (Windows 10 from 1607),
// else its monitor's (Windows 8.1), else the system's (Windows 7 and 8).
int WindowDpi(HWND wnd);

// Moves a window to the place Windows suggests with WM_DPICHANGED (lParam), keeping its size.
void MoveToSuggestedPlace(HWND wnd, LPARAM suggestedRect);

class TDesignLayout {
 public:
  // Records the form's font and every control's bounds and own font as they are now, which
  // must be the design figures.
  void Record(TForm& form);
  // Applies the recorded figures at dpi: the fonts first, so that auto-sized labels fit their
  // scaled text, then every control's place and size; aligned controls are laid out again.
  void Apply(int dpi) const;
  // A control's recorded (design) bounds; all zero for a control not recorded.
  RECT Design(const TControl& control) const;

 private:
  struct Font {
    std::string face;
    int height = 0;
  };
  struct Entry {
    TControl* control;
    RECT bounds;
    bool ownFont;
    Font font;
  };
  TForm* form_ = nullptr;
  Font formFont_;
  std::vector<Entry> entries_;
};
