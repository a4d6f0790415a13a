// Forms (top-level windows) and the application object.
#pragma once

#include <windows.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "splitter/forms/AppTitle.h"
#include "splitter/forms/Controls.h"

class TPopupMenu;

enum TCloseAction { caNone, caHide, caFree, caMinimize };

// Modal results; the values are the dialog-box IDs (IDOK, IDCANCEL, ...).
using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = IDOK;
constexpr TModalResult mrCancel = IDCANCEL;
constexpr TModalResult mrAbort = IDABORT;
constexpr TModalResult mrRetry = IDRETRY;
constexpr TModalResult mrIgnore = IDIGNORE;
constexpr TModalResult mrYes = IDYES;
constexpr TModalResult mrNo = IDNO;

using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;
using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;
using TDropFilesEvent = std::function<void(TObject* sender, const std::vector<std::string>& files)>;

// A top-level window. Created hidden; a window class derives from it, declares its controls as
// members (parent first) and sets everything up in its constructor (the creation handler).
// The first form created is the application's main form: closing it ends the message loop.
// Its window text is the application title (the task-bar label); Caption() keeps the form's
// own caption for drawing.
class TForm : public TWinControl {
 public:
  // owner: the form this one stays above and disables while modal (nullptr: none).
  explicit TForm(TForm* owner = nullptr);
  ~TForm() override;

  TForm* Owner() const { return owner_; }
  std::string Text() const override;
  void SetText(const std::string& text) override;

  // bsNone: a borderless popup (no title bar); bsToolWindow: thin title bar with a close box;
  // bsSingle / bsDialog: fixed frame with a title bar; bsSizeable: resizable. Default bsSizeable.
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style);

  // Sets the client area's size, keeping the window's top left corner.
  void SetClientWidth(int width);
  void SetClientHeight(int height);
  void SetClientSize(int width, int height);

  // The form sees key events (OnKeyDown, OnKeyPress, OnKeyUp) before its focused control;
  // a key set to 0 there goes no further.
  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool preview) { keyPreview_ = preview; }

  // Context menu shown on a right click anywhere on the form and its controls.
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* menu) { popupMenu_ = menu; }

  // Files dropped from the shell arrive in OnDropFiles (full paths, in the shell's order).
  void SetAcceptFiles(bool accept);

  // Shows the form (not modal) and activates it.
  void SetVisible(bool visible) override;
  // Shows the form modally: its owner (or else the main form) is disabled until it closes.
  // Returns the modal result (mrCancel when closed by Close()).
  TModalResult ShowModal();
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult result) { modalResult_ = result; }
  bool Modal() const { return modal_; }

  // OnCloseQuery may refuse; OnClose may change the action (default caHide). Closing the main
  // form ends the application's message loop.
  void Close();

  // Keyboard navigation. Tab and Shift+Tab move the focus through the tab stops of the tab
  // scope in creation order (parents before their children), round from the last to the
  // first; from outside the scope the focus enters it. The scope is the form unless set, e.g.
  // to a panel that keeps the focus while it is open (nullptr: the form again).
  TWinControl* TabScope() const;
  void SetTabScope(TWinControl* scope);
  void SelectNext(bool forward);
  // The scope's first control that Tab can move to now (nullptr: none).
  TControl* FirstTabStop() const;
  TControl* ComponentWithFocus() const;
  // Focus marks are hidden until the keyboard is used to move about the form, as Windows
  // hides them for mouse users; ShowFocusCues shows them from then on.
  bool FocusCues() const { return focusCues_; }
  void ShowFocusCues();

  // Valid during OnPaint (the paint DC); outside it a screen DC of the form.
  TCanvas& Canvas();

  TNotifyEvent OnPaint;
  TNotifyEvent OnShow;
  TCloseQueryEvent OnCloseQuery;
  TCloseEvent OnClose;
  TDropFilesEvent OnDropFiles;

  // All controls on the form, children of panels included, in creation order.
  const std::vector<TControl*>& Components() const { return components_; }

  // The tooltip window of the form (made on first use); not for general use.
  HWND TooltipWindow();

 protected:
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Paint(TCanvas& canvas) override;

 private:
  friend class TControl;
  void ApplyBorderStyle();
  void ReleaseCanvasDC();
  void ShowContextMenu(LPARAM lParam);

  TForm* owner_;
  TBorderStyle borderStyle_ = bsSizeable;
  std::string caption_;
  bool keyPreview_ = false;
  TPopupMenu* popupMenu_ = nullptr;
  TModalResult modalResult_ = mrNone;
  bool modal_ = false;
  TCanvas canvas_;
  HDC screenDC_ = nullptr;
  HWND tooltip_ = nullptr;
  std::vector<TControl*> components_;
  TWinControl* tabScope_ = nullptr;
  HWND lastFocus_ = nullptr;  // the control that had the focus when the form was deactivated
  bool focusCues_ = false;
};

class TApplication {
 public:
  TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Registers the common controls and routes ShowException to the standard error box.
  void Initialize();

  // The program file's full path.
  std::string ExeName() const;
  // Defaults to TitleFromExeName(ExeName()); labels the task-bar button and message boxes.
  std::string Title() const;
  void SetTitle(const std::string& title);

  TForm* MainForm() const { return mainForm_; }
  void SetMainForm(TForm* form);

  // Shows the main form and runs the message loop until the main form closes or Terminate.
  // Returns the exit code.
  int Run();
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Minimises the program to the task bar; Restore brings it back.
  void Minimize();
  void Restore();

  // Shows an exception in the standard error box: a message box captioned with the title,
  // with the error icon and an OK button (through the dialog seam).
  void HandleException(std::exception_ptr e);

  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool show) { showHint_ = show; }

  // Not for general use: forms register themselves.
  void FormCreated(TForm* form);
  void FormDestroyed(TForm* form);

 private:
  std::string title_;
  bool titleSet_ = false;
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
  bool showHint_ = true;
  int exitCode_ = 0;
};

extern TApplication Application;
