#include "tests/common/dialog_recorder.h"

namespace {
TDialogRecorder::Call MakeCall(TDialogRecorder::Kind kind, const std::string& text) {
  TDialogRecorder::Call c;
  c.kind = kind;
  c.text = text;
  return c;
}
}  // namespace

TDialogRecorder::TDialogRecorder() : previous_(SetDialogs(this)) {}

TDialogRecorder::~TDialogRecorder() { SetDialogs(previous_); }

void TDialogRecorder::Record(const Call& c) {
  calls.push_back(c);
  if (onCall) onCall(calls.back());
}

std::vector<std::string> TDialogRecorder::Texts(Kind kind) const {
  std::vector<std::string> out;
  for (const Call& c : calls)
    if (c.kind == kind) out.push_back(c.text);
  return out;
}

void TDialogRecorder::ShowMessage(const std::string& text) { Record(MakeCall(kMessage, text)); }

TModalResult TDialogRecorder::MessageDlg(const std::string& text, TMsgDlgType type,
                                         TMsgDlgButtons buttons, TMsgDlgBtn defaultButton) {
  Call c = MakeCall(kMessageDlg, text);
  c.type = type;
  c.buttons = buttons;
  c.defaultButton = defaultButton;
  Record(c);
  if (!dlgAnswers.empty()) {
    TModalResult r = dlgAnswers.front();
    dlgAnswers.pop_front();
    return r;
  }
  if (buttons & mbOK) return mrOk;
  if (buttons & mbYes) return mrYes;
  if (buttons & mbCancel) return mrCancel;
  return mrNone;
}

void TDialogRecorder::ShowError(const std::string& text) { Record(MakeCall(kError, text)); }

bool TDialogRecorder::ExecuteOpenDialog(TOpenDialog& dialog) {
  Call c = MakeCall(kOpenDialog, dialog.Title);
  c.fileName = dialog.FileName;
  c.initialDir = dialog.InitialDir;
  c.filter = dialog.Filter;
  c.options = dialog.Options;
  Record(c);
  if (openAnswers.empty()) return false;
  std::optional<std::string> a = openAnswers.front();
  openAnswers.pop_front();
  if (!a) return false;
  dialog.FileName = *a;
  return true;
}

bool TDialogRecorder::ShellOpen(const std::string& target) {
  Record(MakeCall(kShellOpen, target));
  return shellResult;
}
