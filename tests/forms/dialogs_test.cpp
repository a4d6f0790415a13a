// The dialog seam, and the real typed message dialog and open-file dialog under Wine.
#include <windows.h>

#include <gtest/gtest.h>
#include <commdlg.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "splitter/base/FileSystem.h"
#include "splitter/base/Text.h"
#include "splitter/forms/Dialogs.h"
#include "splitter/forms/Errors.h"
#include "tests/common/dialog_recorder.h"
#include "tests/common/files.h"
#include "tests/forms/forms_test_util.h"

using namespace formstest;

// --- the seam ---

TEST(DialogSeam, RecorderTakesEveryKindOfCallAndAnswersInOrder) {
  IDialogs* before = &Dialogs();
  {
    TDialogRecorder rec;
    EXPECT_EQ(&Dialogs(), &rec);
    rec.dlgAnswers = {mrCancel};
    rec.openAnswers = {std::string("C:\\data\\movie.avi"), std::nullopt};
    rec.shellResult = false;

    ShowMessage("Choose a size to split !!");
    EXPECT_EQ(MessageDlg("Sure?", mtConfirmation, mbOK | mbCancel), mrCancel);
    EXPECT_EQ(MessageDlg("Sure?", mtConfirmation, mbOK | mbCancel), mrOk);  // default answer
    TOpenDialog open;
    open.FileName = "*.*";
    open.InitialDir = "C:\\data";
    open.Title = " Open file to split...";
    EXPECT_TRUE(open.Execute());
    EXPECT_EQ(open.FileName, "C:\\data\\movie.avi");
    open.FileName = "Select Directory";
    EXPECT_FALSE(open.Execute());
    EXPECT_EQ(open.FileName, "Select Directory");  // cancelled: unchanged
    EXPECT_FALSE(ShellOpen("http://example.org/"));
    ShowException(std::make_exception_ptr(EVelkanError("Disk full")));

    ASSERT_EQ(rec.calls.size(), 7u);
    EXPECT_EQ(rec.Texts(TDialogRecorder::kMessage),
              (std::vector<std::string>{"Choose a size to split !!"}));
    EXPECT_EQ(rec.calls[1].type, mtConfirmation);
    EXPECT_EQ(rec.calls[1].buttons, static_cast<TMsgDlgButtons>(mbOK | mbCancel));
    EXPECT_EQ(rec.calls[3].text, " Open file to split...");
    EXPECT_EQ(rec.calls[3].fileName, "*.*");
    EXPECT_EQ(rec.calls[3].initialDir, "C:\\data");
    EXPECT_EQ(rec.calls[4].fileName, "Select Directory");
    EXPECT_EQ(rec.Texts(TDialogRecorder::kShellOpen),
              (std::vector<std::string>{"http://example.org/"}));
    EXPECT_EQ(rec.Texts(TDialogRecorder::kError), (std::vector<std::string>{"Disk full."}));
  }
  EXPECT_EQ(&Dialogs(), before);  // restored
}

TEST(DialogSeam, CaptionsOfTheTypedDialog) {
  EXPECT_EQ(MessageDlgCaption(mtWarning), "Warning");
  EXPECT_EQ(MessageDlgCaption(mtConfirmation), "Confirm");
  EXPECT_EQ(MessageDlgCaption(mtError), "Error");
  EXPECT_EQ(MessageDlgCaption(mtInformation), "Information");
  EXPECT_EQ(MessageDlgCaption(mtCustom), Application.Title());
}

TEST(ShellOpen, ReportsWhenTheShellCannotOpenTheTarget) {
  TWin32Dialogs real;
  EXPECT_FALSE(real.ShellOpen("C:\\no such folder\\no such file.txt"));
}

// --- the real typed dialog ---

namespace {

struct SeenDialog {
  bool found = false;
  std::string caption;
  std::vector<std::string> buttons;  // left to right
  bool hasIcon = false;
  std::string text;
  std::string focused;
};

SeenDialog g_seen;
std::string g_press;  // caption of the button to press; "" presses Escape, "\r" Enter

BOOL CALLBACK FindDialog(HWND w, LPARAM out) {
  char cls[32] = {};
  GetClassNameA(w, cls, sizeof cls);
  if (std::string(cls) == "#32770" && IsWindowVisible(w)) {
    *reinterpret_cast<HWND*>(out) = w;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK CollectChild(HWND w, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
  return TRUE;
}

std::string WindowText(HWND w) {
  char buf[512] = {};
  GetWindowTextA(w, buf, sizeof buf);
  return buf;
}

// Runs inside the dialog's modal loop: looks at the dialog, then answers it.
void CALLBACK InspectAndAnswer(HWND, UINT, UINT_PTR id, DWORD) {
  HWND dlg = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&dlg));
  if (!dlg) return;  // not up yet: try at the next tick
  KillTimer(nullptr, id);
  g_seen.found = true;
  g_seen.caption = WindowText(dlg);
  std::vector<HWND> children;
  EnumChildWindows(dlg, CollectChild, reinterpret_cast<LPARAM>(&children));
  std::vector<std::pair<int, HWND>> buttons;
  for (HWND c : children) {
    char cls[32] = {};
    GetClassNameA(c, cls, sizeof cls);
    LONG style = GetWindowLongA(c, GWL_STYLE);
    if (std::string(cls) == "Button") {
      RECT r;
      GetWindowRect(c, &r);
      buttons.push_back({r.left, c});
    } else if ((style & SS_TYPEMASK) == SS_ICON) {
      g_seen.hasIcon = SendMessageA(c, STM_GETICON, 0, 0) != 0;
    } else {
      g_seen.text = WindowText(c);
    }
  }
  std::sort(buttons.begin(), buttons.end());
  HWND press = nullptr;
  for (auto& b : buttons) {
    g_seen.buttons.push_back(WindowText(b.second));
    if (WindowText(b.second) == g_press) press = b.second;
  }
  g_seen.focused = WindowText(GetFocus());
  if (press) {
    SendMessageA(press, BM_CLICK, 0, 0);
  } else {
    const WPARAM key = g_press == "\r" ? VK_RETURN : VK_ESCAPE;
    PostMessageA(GetFocus() ? GetFocus() : dlg, WM_KEYDOWN, key, 0);
    PostMessageA(GetFocus() ? GetFocus() : dlg, WM_KEYUP, key, 0xC0000001);
  }
}

}  // namespace

TEST(MessageDialog, ShowsTheTypesCaptionIconAndExactlyTheChosenButtons) {
  REQUIRE_DISPLAY("needs a display to show the dialog");
  struct Case {
    TMsgDlgType type;
    TMsgDlgButtons buttons;
    const char* press;  // "" for Escape
    const char* caption;
    std::vector<std::string> shown;
    const char* focused;
    TModalResult result;
    TMsgDlgBtn defaultButton = TMsgDlgBtn(0);  // 0: the usual default
  };
  const Case cases[] = {
      {mtWarning, mbCancel, "Cancel", "Warning", {"Cancel"}, "Cancel", mrCancel},
      {mtConfirmation, mbOK | mbCancel, "OK", "Confirm", {"OK", "Cancel"}, "OK", mrOk},
      {mtConfirmation, mbOK | mbCancel, "Cancel", "Confirm", {"OK", "Cancel"}, "OK", mrCancel},
      {mtConfirmation, mbOK | mbCancel, "", "Confirm", {"OK", "Cancel"}, "OK", mrCancel},
      {mtError, mbOK, "", "Error", {"OK"}, "OK", mrOk},
      {mtInformation, mbYes | mbNo, "&No", "Information", {"&Yes", "&No"}, "&Yes", mrNo},
      // A question whose safe answer is No: No is focused and Enter gives it; Yes still works.
      {mtConfirmation, mbYes | mbNo, "\r", "Confirm", {"&Yes", "&No"}, "&No", mrNo, mbNo},
      {mtConfirmation, mbYes | mbNo, "&Yes", "Confirm", {"&Yes", "&No"}, "&No", mrYes, mbNo},
      // A default that is not shown falls back to the usual one.
      {mtConfirmation, mbOK | mbCancel, "", "Confirm", {"OK", "Cancel"}, "OK", mrCancel, mbNo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.caption) + " pressing '" + c.press + "'");
    g_seen = SeenDialog();
    g_press = c.press;
    SetTimer(nullptr, 0, 30, InspectAndAnswer);
    TWin32Dialogs real;
    TModalResult r = real.MessageDlg("    Have you really ?\r    Thank you !", c.type, c.buttons,
                                     c.defaultButton);
    ASSERT_TRUE(g_seen.found);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(g_seen.caption, c.caption);
    EXPECT_EQ(g_seen.buttons, c.shown);
    EXPECT_TRUE(g_seen.hasIcon);
    EXPECT_EQ(g_seen.focused, c.focused);
    // A lone carriage return breaks the line.
    EXPECT_EQ(g_seen.text, "    Have you really ?\r\n    Thank you !");
  }
}

// --- the real open-file dialog ---

namespace {
// The open dialog's tests look at it from a timer that ticks inside its modal loop.
bool g_openShown = false;  // set by the test's show event
std::function<void(HWND)> g_readOpenDialog;
UINT_PTR g_openTimer = 0;

void CALLBACK ReadAndAcceptOpenDialog(HWND, UINT, UINT_PTR id, DWORD) {
  HWND dlg = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&dlg));
  if (!dlg || !g_openShown) return;  // not up yet: try at the next tick
  KillTimer(nullptr, id);
  g_openTimer = 0;
  g_readOpenDialog(dlg);
  PostMessageW(dlg, WM_COMMAND, IDOK, 0);
}

// Runs the open dialog for real: once it is up and its show event has set g_openShown, `read`
// looks at it and the dialog is accepted. True when the dialog returned a name.
bool ExecuteReadAndAccept(TOpenDialog& d, std::function<void(HWND)> read) {
  g_openShown = false;
  g_readOpenDialog = std::move(read);
  g_openTimer = SetTimer(nullptr, 0, 50, ReadAndAcceptOpenDialog);
  const bool accepted = TWin32Dialogs().ExecuteOpenDialog(d);
  if (g_openTimer) KillTimer(nullptr, g_openTimer);  // the dialog never showed
  g_openTimer = 0;
  g_readOpenDialog = nullptr;
  return accepted;
}
}  // namespace

TEST(OpenDialog, ShowEventCanRelabelAndHideControlsAndTheNameComesBack) {
  REQUIRE_DISPLAY("needs a display to show the dialog");
  char dir[MAX_PATH];
  GetTempPathA(sizeof dir, dir);
  std::string folder = dir;
  if (folder.back() != '\\') folder += '\\';
  TOpenDialog d;
  d.FileName = "Select Directory";
  d.InitialDir = folder;
  d.Title = " Choose path to save...";
  d.OnShow = [&](TOpenDialog* sender, HWND dialog) {
    EXPECT_EQ(sender, &d);
    EXPECT_EQ(WindowText(dialog), " Choose path to save...");
    // The dialog is a wide one: its control texts are UTF-16.
    SendMessageW(dialog, CDM_SETCONTROLTEXT, IDOK, reinterpret_cast<LPARAM>(L"Select"));
    for (int id : {1090, 1152, 1148, 1089, 1136}) SendMessageA(dialog, CDM_HIDECONTROL, id, 0);
    g_openShown = true;
  };
  std::string accept;
  bool fileNameHidden = false;
  ASSERT_TRUE(ExecuteReadAndAccept(d, [&](HWND dlg) {
    accept = WindowText(GetDlgItem(dlg, IDOK));
    HWND edit = GetDlgItem(dlg, 1152);  // file-name box (edit, or a combo box's edit)
    if (!edit) edit = GetDlgItem(dlg, 1148);
    fileNameHidden = edit && !IsWindowVisible(edit);
  }));
  EXPECT_TRUE(g_openShown);
  EXPECT_EQ(accept, "Select");
  EXPECT_TRUE(fileNameHidden);
  // Accepting the pre-filled name gives the folder plus that name (the file need not exist).
  EXPECT_EQ(_stricmp(d.FileName.c_str(), (folder + "Select Directory").c_str()), 0) << d.FileName;
}

// A folder beyond MAX_PATH as the starting folder (the folder of the last file chosen there) once
// brought the program down inside the dialog. The dialog shows, in the deepest folder above it
// that the dialog can take (under MAX_PATH - 1 characters), and the name accepted there returns.
TEST(OpenDialog, StartsAboveAFolderBeyondMaxPathInsteadOfFailing) {
  REQUIRE_DISPLAY("needs a display to show the dialog");
  testcommon::TempFolder temp;
  std::string deep = temp.Path();
  std::string start = deep;  // the deepest of the folders made that is short enough
  while (deep.size() < 300) {
    deep += std::string(40, 'd') + "\\";
    ASSERT_TRUE(CreateDirectoryW(WinPath(deep).c_str(), nullptr)) << deep;
    if (deep.size() < MAX_PATH - 1) start = deep;
  }
  TOpenDialog d;
  d.FileName = "Select Directory";
  d.InitialDir = deep;
  d.OnShow = [&](TOpenDialog*, HWND) { g_openShown = true; };
  std::wstring shownFolder;  // the folder the dialog shows (CDM_GETFOLDERPATH)
  ASSERT_TRUE(ExecuteReadAndAccept(d, [&](HWND dlg) {
    std::vector<wchar_t> folder(40000, L'\0');
    const LRESULT n = SendMessageW(dlg, CDM_GETFOLDERPATH, folder.size(),
                                   reinterpret_cast<LPARAM>(folder.data()));
    if (n > 0) shownFolder.assign(folder.data());
  }));
  EXPECT_TRUE(g_openShown);
  EXPECT_TRUE(SameFile(Narrow(shownFolder), start)) << Narrow(shownFolder);
  EXPECT_EQ(d.FileName, start + "Select Directory");
}
