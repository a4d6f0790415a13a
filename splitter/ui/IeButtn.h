// TIeButtn: a flat panel that acts as a button. Flat at rest, a raised bevel while the mouse is
// over it, lowered while pressed; the click is delivered only when the left button is released
// over it. A disabled one looks the same and still hovers, but delivers no click (its window
// stays enabled so that it keeps receiving the mouse; Enabled() is the flag). From the keyboard
// it is a tab stop that Enter or Space presses, with a focus mark while it has the focus.
#pragma once

#include "splitter/forms/ExtCtrls.h"

class TIeButtn : public TCustomPanel {
 public:
  // Single-line border, no bevel, 75x25 unless sizes are given.
  explicit TIeButtn(TWinControl* parent, const std::string& caption = "", int left = 0, int top = 0,
                    int width = 75, int height = 25);
  ~TIeButtn() override;

  // True once the mouse has left the button (false until then).
  bool MouseOutside() const { return mouseOutside_; }

 protected:
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void ApplyEnabled() override;

 private:
  bool mouseOutside_ = false;
};
