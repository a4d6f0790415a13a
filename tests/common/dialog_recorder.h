// The dialog seam's recording, answering implementation for the window tests: every message
// box, typed dialog, open-file dialog and shell "open" is recorded and answered without a person.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "splitter/forms/Dialogs.h"

// A recording, answering implementation for tests. Install it for a scope:
//   TDialogRecorder rec;  // installs itself, restores the previous one when destroyed
class TDialogRecorder : public IDialogs {
 public:
  enum Kind { kMessage, kMessageDlg, kError, kOpenDialog, kShellOpen };
  struct Call {
    Kind kind;
    std::string text;  // message text; the dialog's Title; the shell's target
    TMsgDlgType type = mtCustom;
    TMsgDlgButtons buttons = 0;
    // MessageDlg: the default button asked for (0: none).
    TMsgDlgBtn defaultButton = TMsgDlgBtn(0);
    std::string fileName;    // open dialog: FileName on entry
    std::string initialDir;  // open dialog: InitialDir on entry
    std::string filter;      // open dialog: Filter
    TOpenOptions options = 0;  // open dialog: Options
  };

  TDialogRecorder();
  ~TDialogRecorder() override;
  TDialogRecorder(const TDialogRecorder&) = delete;
  TDialogRecorder& operator=(const TDialogRecorder&) = delete;

  std::vector<Call> calls;
  // Answers for MessageDlg, in order; when empty the first of OK, Yes, Cancel present.
  std::deque<TModalResult> dlgAnswers;
  // Answers for open dialogs, in order: a path to accept, or nullopt to cancel; empty: cancel.
  std::deque<std::optional<std::string>> openAnswers;
  bool shellResult = true;
  // Runs at every call after it is recorded (e.g. to check the window's state meanwhile).
  std::function<void(const Call&)> onCall;

  // The texts of the calls of one kind, in order.
  std::vector<std::string> Texts(Kind kind) const;
  void Clear() { calls.clear(); }

  void ShowMessage(const std::string& text) override;
  TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                          TMsgDlgBtn defaultButton = TMsgDlgBtn(0)) override;
  void ShowError(const std::string& text) override;
  bool ExecuteOpenDialog(TOpenDialog& dialog) override;
  bool ShellOpen(const std::string& target) override;

 private:
  void Record(const Call& c);
  IDialogs* previous_;
};
