// The control base of the form library. Every control is a real child window (HWND) owned by
// its C++ object, bound to it once: a window of the library's own class keeps the object in
// GWLP_USERDATA (from WM_NCCREATE to WM_NCDESTROY); a native control (edit, scroll bar, ...)
// is subclassed with SetWindowSubclass and the object is the subclass's reference data. Either
// way messages are dispatched to the object's virtual WndProc. No exception crosses a window
// procedure: the dispatch catches it and hands it to the application's error box.
//
// The sources by concern: Controls.cpp (lifetime and dispatch), ControlInput.cpp (mouse, keys,
// capture, focus), ControlLayout.cpp (position, size, alignment) and ControlAppearance.cpp
// (painting, text, colour, font, cursor, hints).
//
// Properties are getter/setter pairs (Left()/SetLeft()); events are std::function members that
// may be left empty. Controls are created with their parent and destroyed with their object
// (declare them as members of the form, parents before children).
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "splitter/forms/Graphics.h"

class TObject {
 public:
  virtual ~TObject() = default;
};

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// Shift state flags (combine with |).
enum TShiftStateFlag : unsigned {
  ssShift = 1,
  ssAlt = 2,
  ssCtrl = 4,
  ssLeft = 8,
  ssRight = 16,
  ssMiddle = 32
};
using TShiftState = unsigned;

enum TCursor { crDefault, crArrow, crHandPoint, crHourGlass, crIBeam };

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// Border of a form or a control. Controls know bsNone and bsSingle (a one-pixel line, no 3D).
enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

class TControl;
class TWinControl;
class TForm;

using TNotifyEvent = std::function<void(TObject* sender)>;
using TMouseEvent =
    std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;
// A typed character (one UTF-16 unit, as WM_CHAR of a wide window carries it); set key to 0 to
// discard it.
using TKeyPressEvent = std::function<void(TObject* sender, wchar_t& key)>;
// Set key to 0 to stop further handling of the key.
using TKeyEvent = std::function<void(TObject* sender, WORD& key, TShiftState shift)>;
// A raw message hook: return true when handled (result is then the window procedure's answer).
using TMessageEvent = std::function<bool(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)>;

// The shift state of a mouse message's wParam (MK_xxx) or, for keys, of the keyboard now.
TShiftState ShiftStateFromMouse(WPARAM mkFlags);
TShiftState ShiftStateFromKeyboard();

class TControl : public TObject {
 public:
  ~TControl() override;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  HWND Handle() const { return handle_; }
  TWinControl* Parent() const { return parent_; }
  // The form this control lives on (itself for a form).
  TForm* OwnerForm() const;

  // Position and size: relative to the parent's client area (for forms: the screen).
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int left);
  void SetTop(int top);
  void SetWidth(int width);
  void SetHeight(int height);
  virtual void SetBounds(int left, int top, int width, int height);
  int ClientWidth() const;
  int ClientHeight() const;
  RECT ClientRect() const;
  POINT ClientToScreen(POINT p) const;

  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);

  bool Visible() const;
  virtual void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }

  // The enabled flag as set by code (a control may keep its window enabled, see ApplyEnabled).
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  // Caption and Text are the same window text.
  std::string Caption() const { return Text(); }
  void SetCaption(const std::string& text) { SetText(text); }
  virtual std::string Text() const;
  virtual void SetText(const std::string& text);

  // Background colour; by default the parent's (ParentColor), unless the control sets its own.
  TColor Color() const;
  void SetColor(TColor color);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool parentColor);

  // The control's font; by default a copy of the parent's font that follows it (ParentFont)
  // until the control's own font is changed.
  TFont& Font() { return font_; }
  const TFont& Font() const { return font_; }
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool parentFont);

  // The mouse cursor over the control; crDefault lets the parent decide, so a form's hourglass
  // shows over its controls.
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor);

  // Tooltip text, shown while ShowHint is on.
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint);
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool show);

  void SetFocus();
  bool Focused() const;
  // Whether Tab and Shift+Tab stop at this control (the window's WS_TABSTOP style). A tab stop
  // that the library draws (button, link) is pressed by Enter or Space while it has the focus.
  bool TabStop() const;
  void SetTabStop(bool tabStop);
  // Whether Tab can move the focus here now: a tab stop, shown, lying within its form's client
  // area (a panel parked beyond the edge does not), enabled together with its parents.
  bool CanTabTo() const;
  void BringToFront();
  void SendToBack();
  void Invalidate();
  void Repaint();  // invalidate and paint now

  // Sends a message to the control's window.
  LRESULT Perform(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

  // Events. OnClick fires on a left click released over the control (for controls the library
  // draws) or on the native control's click; never while the control is disabled.
  TNotifyEvent OnClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;
  TKeyEvent OnKeyUp;
  TNotifyEvent OnEnter;  // focus gained
  TNotifyEvent OnExit;   // focus lost
  // Runs before the control's own handling of any message.
  TMessageEvent OnMessage;

  // Fires OnClick (when enabled), as a click of the user would.
  virtual void Click();

  // Called by the parent when its font or colour changed (ParentFont / ParentColor).
  void ParentFontChanged();
  void ParentColorChanged();

 protected:
  // Window creation data for the control kinds.
  struct CreateParams {
    const wchar_t* className = nullptr;  // nullptr: the library's own window class
    DWORD style = 0;                     // WS_CHILD and WS_VISIBLE are added for child controls
    DWORD exStyle = 0;
    std::string text;  // UTF-8
    int left = 0, top = 0, width = 0, height = 0;
    // Sets the place and size (in the parent's client area).
    void At(int l, int t, int w, int h) {
      left = l;
      top = t;
      width = w;
      height = h;
    }
  };

  explicit TControl(TWinControl* parent);
  // Creates the window (called by each concrete class's constructor). A native control
  // (className set) is subclassed so that its messages reach WndProc too.
  void CreateHandle(const CreateParams& params);
  // A native control (subclassed), not a window of the library's own class.
  bool Native() const { return native_; }

  // The control's message handling; overrides call the base for what they do not handle.
  virtual LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);
  // The window class's own handling (the native control's procedure, or DefWindowProc).
  LRESULT DefaultHandler(UINT msg, WPARAM wParam, LPARAM lParam);
  // Notifications the parent receives about this control (WM_COMMAND, WM_VSCROLL/WM_HSCROLL,
  // WM_CTLCOLORxxx with this control's window in lParam), passed on to it by the parent. Return
  // true when handled, with the answer in result.
  virtual bool ParentNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // Applies Enabled to the window; the hover button overrides it to keep receiving the mouse.
  virtual void ApplyEnabled();
  // Paints the control (controls drawn by the library); canvas is valid during the call.
  virtual void Paint(TCanvas& canvas);
  // Draws the dotted focus mark on r while the control has the focus and its form shows
  // keyboard cues (see TForm::FocusCues).
  void PaintFocusMark(HDC dc, const RECT& r) const;
  // Fills r with what the parent shows behind this control (for transparent drawing).
  void PaintParentBackground(HDC dc, const RECT& r);
  // Controls drawn by the library press with capture and click on release inside.
  bool capturesClicks_ = false;
  // Font or colour changed: re-apply and repaint.
  virtual void FontChanged();
  virtual void ColorChanged();

  bool Hovered() const { return hovered_; }
  bool Pressed() const { return pressed_; }

  HWND handle_ = nullptr;
  TWinControl* parent_ = nullptr;

 private:
  friend class TWinControl;
  friend class TForm;
  static LRESULT CALLBACK StaticWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK SubclassProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR id, DWORD_PTR object);
  LRESULT Dispatch(UINT msg, WPARAM wParam, LPARAM lParam);
  // The parts of WndProc by concern; each returns true when it answered the message (result).
  bool InputMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  bool AppearanceMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  void TrackHover(int x, int y);
  // Key routing: returns true when the key was discarded (set to 0) on its way.
  bool RouteKey(UINT msg, WPARAM& wParam);
  // Tab and Shift+Tab (focus to the next or previous control), Enter and Space (press a tab
  // stop the library draws); true when the key was used (Keyboard.cpp).
  bool NavigationKey(UINT msg, WPARAM key, LPARAM lParam);
  void UpdateTooltip();

  bool native_ = false;
  TForm* form_ = nullptr;
  bool destroying_ = false;
  bool enabled_ = true;
  bool parentColor_ = true;
  TColor color_ = clBtnFace;
  bool parentFont_ = true;
  bool settingParentFont_ = false;
  TFont font_;
  TCursor cursor_ = crDefault;
  std::string hint_;
  bool showHint_ = false;
  bool tooltipAdded_ = false;
  TAlign align_ = alNone;
  bool hovered_ = false;
  bool pressed_ = false;
  TGdiHandle<HBRUSH> brush_;  // background brush for WM_CTLCOLORxxx answers
  TColor brushColor_ = 0;
};

// A control that can hold child controls.
class TWinControl : public TControl {
 public:
  ~TWinControl() override;

  // The child controls, in creation order.
  const std::vector<TControl*>& Controls() const { return controls_; }
  // Lays out the children that have an Align (called on resize).
  void AlignControls();
  // The child control whose window this is, or nullptr.
  TControl* ChildFromHandle(HWND wnd) const;

 protected:
  explicit TWinControl(TWinControl* parent) : TControl(parent) {}
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // A child was added, moved, resized, shown or hidden.
  virtual void ChildChanged() {}
  void FontChanged() override;
  void ColorChanged() override;

 private:
  friend class TControl;
  bool ChildNotification(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  std::vector<TControl*> controls_;
};
