// More controls: panels, speed button, image, scroll box, progress bar.
#pragma once

#include <string>

#include "splitter/forms/Controls.h"

enum TBevelCut { bvNone, bvLowered, bvRaised };

// A container drawn by the library: background colour, optional single-line border (no 3D),
// outer and inner bevels of BevelWidth pixels, and its caption centred in its font.
// Colour defaults to clBtnFace (not the parent's); the panel receives clicks and mouse events.
class TCustomPanel : public TWinControl {
 public:
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut bevel);
  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut bevel);
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int width);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style);  // bsNone or bsSingle
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  void SetText(const std::string& text) override;

  TNotifyEvent OnPaint;  // after the panel has drawn itself; Canvas() is valid during the call
  TCanvas& Canvas() { return canvas_; }

 protected:
  explicit TCustomPanel(TWinControl* parent, int left = 0, int top = 0, int width = 185,
                        int height = 41);
  void Paint(TCanvas& canvas) override;

 private:
  TBevelCut bevelOuter_ = bvRaised;
  TBevelCut bevelInner_ = bvNone;
  int bevelWidth_ = 1;
  TBorderStyle borderStyle_ = bsNone;
  TAlignment alignment_ = taCenter;
  TCanvas canvas_;
};

class TPanel : public TCustomPanel {
 public:
  explicit TPanel(TWinControl* parent, int left = 0, int top = 0, int width = 185, int height = 41)
      : TCustomPanel(parent, left, top, width, height) {}
};

// A flat push button drawn by the library: a raised edge at rest, sunken while pressed (Flat:
// no edge until hovered). The caption is drawn centred in its font (e.g. Marlett glyphs).
// OnClick on a left click released over it. A click does not take the focus; made a tab stop,
// it takes it from Tab and is pressed by Enter or Space.
class TSpeedButton : public TControl {
 public:
  explicit TSpeedButton(TWinControl* parent, const std::string& caption = "", int left = 0,
                        int top = 0, int width = 23, int height = 22);

  bool Flat() const { return flat_; }
  void SetFlat(bool flat);
  void SetText(const std::string& text) override;

 protected:
  void Paint(TCanvas& canvas) override;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  bool flat_ = false;
};

// A picture: a bitmap shown at the top left or stretched to the control. Transparent leaves the
// pixels of the bitmap's bottom-left colour out. Canvas() draws into the bitmap (making one of
// the control's size, white, if there is none); call Invalidate() after drawing.
class TImage : public TControl {
 public:
  explicit TImage(TWinControl* parent, int left = 0, int top = 0, int width = 105,
                  int height = 105);

  TBitmap& Picture() { return picture_; }
  TCanvas& Canvas();
  bool Stretch() const { return stretch_; }
  void SetStretch(bool stretch);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);

 protected:
  void Paint(TCanvas& canvas) override;

 private:
  TBitmap picture_;
  bool stretch_ = false;
  bool transparent_ = false;
};

// A container with a vertical scroll bar shown when its children reach below its client area
// (no horizontal bar). No border by default.
class TScrollBox : public TWinControl {
 public:
  explicit TScrollBox(TWinControl* parent, int left = 0, int top = 0, int width = 185,
                      int height = 41);

  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style);  // bsNone or bsSingle
  // Recomputes the scroll range from the children (call after adding or moving them).
  void UpdateScrollRange();
  int ScrollPosition() const { return scrollPos_; }

 protected:
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Paint(TCanvas& canvas) override;
  void ChildChanged() override { UpdateScrollRange(); }

 private:
  void ScrollTo(int pos);
  TBorderStyle borderStyle_ = bsNone;
  int scrollPos_ = 0;
  int range_ = 0;
};

// The common-controls progress bar.
class TProgressBar : public TControl {
 public:
  explicit TProgressBar(TWinControl* parent, int left = 0, int top = 0, int width = 150,
                        int height = 16);

  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  void SetMin(int min);
  void SetMax(int max);
  void SetPosition(int position);  // clamped into Min..Max

 private:
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
};
