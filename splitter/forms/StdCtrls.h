// Standard controls: label, edit box, scroll bar, check box.
#pragma once

#include <string>

#include "splitter/forms/Controls.h"

// A text drawn by the library. It receives clicks and mouse moves like any control.
// AutoSize (default on) fits the control to its text; with WordWrap it keeps its width and
// fits the height. Transparent shows the parent behind the text. Made a tab stop it acts as a
// link: Tab gives it the focus (with a focus mark) and Enter or Space clicks it.
class TLabel : public TControl {
 public:
  explicit TLabel(TWinControl* parent, const std::string& caption = "", int left = 0, int top = 0);

  void SetText(const std::string& text) override;
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool autoSize);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wordWrap);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);
  void SetBounds(int left, int top, int width, int height) override;

 protected:
  void Paint(TCanvas& canvas) override;
  void FontChanged() override;

 private:
  void AdjustSize();
  bool autoSize_ = true;
  bool wordWrap_ = false;
  bool transparent_ = false;
  TAlignment alignment_ = taLeftJustify;
};

// A single-line edit box. Flat by default (a one-pixel border, no 3D edge). OnChange fires when
// the user edits the text and when code sets a different text (SetText with the same text does
// nothing). OnKeyPress sees typed characters first and may discard them (key := 0).
// A disabled edit box serves as a display box (grey text, no input).
class TEdit : public TControl {
 public:
  explicit TEdit(TWinControl* parent, int left = 0, int top = 0, int width = 121, int height = 21);

  void SetText(const std::string& text) override;
  bool Flat() const { return flat_; }
  void SetFlat(bool flat);  // false: the sunken 3D edge
  bool LowerCase() const { return lowerCase_; }
  void SetLowerCase(bool lowerCase);  // typed letters become lower case

  TNotifyEvent OnChange;

 protected:
  bool ParentNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  bool flat_ = true;
  bool lowerCase_ = false;
  bool settingText_ = false;
};

enum TScrollBarKind { sbHorizontal, sbVertical };

// A scroll bar control (3D look, page size 0). OnChange fires whenever Position changes: set by
// code (SetPosition, SetParams, or a new range that moves it) and by the user (arrows, track,
// thumb). OnEnter fires when it gets the focus, which it takes when clicked.
// A vertical bar's up arrow lowers Position, its down arrow raises it.
class TScrollBar : public TControl {
 public:
  explicit TScrollBar(TWinControl* parent, TScrollBarKind kind = sbHorizontal, int left = 0,
                      int top = 0, int width = 121, int height = 17);

  TScrollBarKind Kind() const { return kind_; }
  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  int SmallChange() const { return smallChange_; }
  int LargeChange() const { return largeChange_; }
  void SetMin(int min) { SetParams(position_, min, max_); }
  void SetMax(int max) { SetParams(position_, min_, max); }
  void SetPosition(int position) { SetParams(position, min_, max_); }
  // Sets range and position at once (position clamped into the range); OnChange if it moved.
  void SetParams(int position, int min, int max);
  void SetSmallChange(int change) { smallChange_ = change; }
  void SetLargeChange(int change) { largeChange_ = change; }
  // True while OnChange runs for a key the user pressed on the bar (arrow, page or Home/End
  // keys), false for clicks and for changes made by code.
  bool ChangingByKeyboard() const { return keyboardChange_; }

  TNotifyEvent OnChange;

 protected:
  bool ParentNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void ApplyInfo();
  void RestoreFocusMark();  // repaints the bar while it has the focus
  TScrollBarKind kind_;
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
  int smallChange_ = 1;
  int largeChange_ = 1;
  bool keyboardChange_ = false;
};

// A check box. OnClick fires when Checked changes, by the user or by code.
class TCheckBox : public TControl {
 public:
  explicit TCheckBox(TWinControl* parent, const std::string& caption = "", int left = 0,
                     int top = 0, int width = 97, int height = 17);

  bool Checked() const;
  void SetChecked(bool checked);
  bool Flat() const { return flat_; }
  void SetFlat(bool flat);

 protected:
  bool ParentNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  bool flat_ = false;
};
