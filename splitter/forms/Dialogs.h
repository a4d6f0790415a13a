// Message boxes, the typed message dialog, the open-file dialog and the shell's "open" verb,
// all through one seam: IDialogs. The default implementation shows the real windows; tests
// install one that records every call and answers it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "splitter/forms/Forms.h"

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Button flags (combine with |).
enum TMsgDlgBtn : unsigned {
  mbYes = 1,
  mbNo = 2,
  mbOK = 4,
  mbCancel = 8,
  mbAbort = 16,
  mbRetry = 32,
  mbIgnore = 64
};
using TMsgDlgButtons = unsigned;

// Open-file dialog options (combine with |).
enum TOpenOption : unsigned {
  ofHideReadOnly = 1,     // no read-only check box
  ofEnableSizing = 2,     // resizable
  ofFileMustExist = 4,    // the named file must exist
  ofPathMustExist = 8,    // the named file's folder must exist
  ofNoChangeDir = 16,     // the current folder is restored afterwards
  ofOverwritePrompt = 32,  // (save dialogs) ask before replacing
  // The system's folder picker (the file dialog in pick-folders mode) instead of the open-file
  // dialog: FileName is ignored on entry and is the chosen folder with a final "\" after an
  // accepted Execute. Only where FolderPickerAvailable().
  ofPickFolders = 64
};
using TOpenOptions = unsigned;

class TOpenDialog;

// The seam. Every method may be called from the main thread only.
class IDialogs {
 public:
  virtual ~IDialogs() = default;
  // A message box captioned with the application title, with an OK button.
  virtual void ShowMessage(const std::string& text) = 0;
  // The typed dialog: the type's icon and caption, exactly the given buttons; returns the
  // pressed button's result (mrCancel when closed otherwise). The default button (focused,
  // pressed by Enter) is defaultButton when given and shown, else OK, else Yes, else the first.
  virtual TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                                  TMsgDlgBtn defaultButton) = 0;
  // The standard error box: captioned with the application title, error icon, OK.
  virtual void ShowError(const std::string& text) = 0;
  // Runs the open-file dialog; true when the user accepted a file (dialog.FileName is set).
  virtual bool ExecuteOpenDialog(TOpenDialog& dialog) = 0;
  // Opens a document, folder or URL with the shell's "open" verb; true when the shell did.
  virtual bool ShellOpen(const std::string& target) = 0;
};

// The real windows.
class TWin32Dialogs : public IDialogs {
 public:
  void ShowMessage(const std::string& text) override;
  TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                          TMsgDlgBtn defaultButton = TMsgDlgBtn(0)) override;
  void ShowError(const std::string& text) override;
  bool ExecuteOpenDialog(TOpenDialog& dialog) override;
  bool ShellOpen(const std::string& target) override;
};

// The current implementation (the Win32 one unless replaced).
IDialogs& Dialogs();
// Replaces the implementation (nullptr: back to the Win32 one); returns the previous one.
IDialogs* SetDialogs(IDialogs* dialogs);

// Shorthands through Dialogs().
void ShowMessage(const std::string& text);
TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                        TMsgDlgBtn defaultButton = TMsgDlgBtn(0));
bool ShellOpen(const std::string& target);

// The caption of a typed dialog: "Warning", "Error", "Information", "Confirm", or the
// application title for mtCustom.
std::string MessageDlgCaption(TMsgDlgType type);

// Whether the system has the folder picker (Windows Vista and later; COM loaded from the system
// folder). Looked up once.
bool FolderPickerAvailable();

// The longest name the open-file dialog returns (in UTF-16 units): the system's longest path.
constexpr size_t kMaxOpenDialogPath = 32767;

// The open-file dialog (GetOpenFileNameW, explorer style). FileName (UTF-8) is the pre-filled name
// on entry and the chosen file's full path after an accepted Execute, whatever its length. Filter
// uses "|" between description and pattern ("All files|*.*"); empty: no file types.
class TOpenDialog : public TObject {
 public:
  std::string FileName;
  std::string InitialDir;
  std::string Title;
  std::string Filter;
  TOpenOptions Options = ofHideReadOnly | ofEnableSizing;

  // Runs when the dialog is about to show, with the dialog's window: send it CDM_SETCONTROLTEXT
  // and CDM_HIDECONTROL, or move it (best after the dialog has placed itself: post a message).
  std::function<void(TOpenDialog* sender, HWND dialog)> OnShow;
  // Runs when the dialog has moved to another folder (the open-file dialog only).
  std::function<void(TOpenDialog* sender, HWND dialog)> OnFolderChange;

  // Through the seam. True when a file was accepted.
  bool Execute();
};
