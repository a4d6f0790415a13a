// A DLL planted beside a program, named as a system DLL that the program or the system code it
// calls loads by name (shcore, version, uxtheme, dwmapi), runs inside it if the loader takes it
// from the program's folder. The real Velkan.exe of this build starts with such DLLs beside it
// (and in its current folder), shows its open dialog, splits; the package it wrote joins with
// them beside it and shows its box. None of them may be loaded: each would leave a marker.
//
// What Wine (8.0) shows of this: it takes shcore.dll from the program's folder when the search
// reaches it (its shell32 and shlwapi forward functions to shcore, bound at start when they are
// imported); a Velkan that imports shell32 or comdlg32 directly, or one built before the search
// was restricted, leaves shcore's marker here. version.dll and uxtheme.dll are found in the
// program's folder by Wine's own user32 before any program code runs, but Wine loads its builtin
// copies in their place by default, and dwmapi.dll is not loaded at all: for those three this
// test shows nothing under Wine, and is kept for a system that would take them.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "splitter/base/Text.h"
#include "tests/common/display.h"
#include "tests/common/mouse_input.h"
#include "tests/common/program_windows.h"
#include "tests/joiner/joiner_harness.h"

namespace {

using namespace joiner_test;

const char* const kPlanted[] = {"shcore.dll", "version.dll", "uxtheme.dll", "dwmapi.dll"};
const char kOpenDialogTitle[] = " Open file to split...";

void Plant(const std::string& folder) {
  for (const char* dll : kPlanted) {
    ASSERT_TRUE(CopyFileW(Widen(HostPath(std::string(PLANTED_DIR) + "/" + dll)).c_str(),
                          Widen(folder + dll).c_str(), FALSE))
        << dll << ": error " << GetLastError();
  }
}

// The markers the planted DLLs left in folder.
std::vector<std::string> Markers(const std::string& folder) {
  std::vector<std::string> found;
  for (const std::string& name : NamesIn(folder)) {
    if (name.size() > 7 && name.compare(name.size() - 7, 7, ".loaded") == 0) found.push_back(name);
  }
  return found;
}

struct ChildSearch {
  std::string text;
  HWND found;
};

BOOL CALLBACK FindHighestChild(HWND child, LPARAM param) {
  ChildSearch* s = reinterpret_cast<ChildSearch*>(param);
  if (WindowText(child) != s->text || !IsWindowVisible(child)) return TRUE;
  RECT a, b;
  GetWindowRect(child, &a);
  if (s->found) GetWindowRect(s->found, &b);
  if (!s->found || a.top < b.top) s->found = child;
  return TRUE;
}

// The child of window with this text that lies highest (the "..." beside "File to split" lies
// above the one beside "Save split parts to").
HWND ChildWithText(HWND window, const std::string& text) {
  ChildSearch search{text, nullptr};
  EnumChildWindows(window, FindHighestChild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

struct ProgramRun {
  bool dialogShown = false;
  std::vector<std::string> boxes;
  bool timedOut = false;
  int step = 0;  // how far it got (see OpenDialogThenSplit)
  DWORD exitCode = 0xFFFFFFFF;
};

// Starts exe in folder with `argument` on its command line; once its window is up clicks the
// "..." of the file to split, waits while the open dialog shows its folder, cancels it, clicks
// "Split file ...", answers every box with OK and closes the window after "Done !!".
ProgramRun OpenDialogThenSplit(const std::string& exe, const std::string& folder,
                               const std::string& argument) {
  PROCESS_INFORMATION process;
  if (!testcommon::StartProgram(exe, argument, folder, &process)) return {};
  ProgramRun run;
  enum { kOpen, kInDialog, kSplit, kSplitting, kClosing } step = kOpen;
  DWORD dialogSince = 0;
  std::vector<HWND> answered;
  const DWORD start = GetTickCount();
  while (WaitForSingleObject(process.hProcess, 20) != WAIT_OBJECT_0) {
    if (GetTickCount() - start > 120000) {
      TerminateProcess(process.hProcess, 99);
      WaitForSingleObject(process.hProcess, 5000);
      run.timedOut = true;
      run.step = step;
      break;
    }
    const testcommon::TopLevel top = testcommon::TopLevelOf(process.dwProcessId);
    for (HWND dialog : top.dialogs) {
      if (WindowText(dialog) == kOpenDialogTitle) {
        if (step == kOpen || step == kInDialog) {
          if (step == kOpen) dialogSince = GetTickCount();
          step = kInDialog;
          run.dialogShown = true;
          // Time for the dialog to list the folder (the shell's views and icons load now).
          if (GetTickCount() - dialogSince > 2000)
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        }
        continue;
      }
      if (std::find(answered.begin(), answered.end(), dialog) != answered.end()) continue;
      const std::string text = testcommon::BoxText(dialog);
      if (text.empty()) continue;  // not laid out yet
      run.boxes.push_back(text);
      answered.push_back(dialog);
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      if (text == "Done !!") step = kClosing;
    }
    if (top.main == nullptr) continue;
    const bool dialogUp = std::any_of(top.dialogs.begin(), top.dialogs.end(), [](HWND d) {
      return WindowText(d) == kOpenDialogTitle;
    });
    if (step == kInDialog && !dialogUp) step = kSplit;
    if ((step == kOpen && dialogSince == 0) || step == kSplit) {
      HWND button = ChildWithText(top.main, step == kOpen ? "..." : "Split file ...");
      if (button == nullptr) continue;
      SetForegroundWindow(top.main);
      testcommon::ClickMiddleOf(button);
      if (step == kOpen) dialogSince = GetTickCount();  // clicked; the dialog comes
      if (step == kSplit) step = kSplitting;
    }
    // A click that the window did not take yet is made again.
    if (step == kOpen && dialogSince != 0 && GetTickCount() - dialogSince > 10000) dialogSince = 0;
    if (step == kClosing && top.dialogs.empty()) {
      PostMessageW(top.main, WM_CLOSE, 0, 0);
      step = kSplitting;  // closed once
    }
  }
  GetExitCodeProcess(process.hProcess, &run.exitCode);
  CloseHandle(process.hProcess);
  return run;
}

TEST(PlantedDlls, NoneLoadedByTheProgramNorByThePackage) {
  REQUIRE_DISPLAY("the program's window and the open dialog need a display");
  TempFolder root;
  const std::string app = root.Path() + "app\\", data = root.Path() + "data\\";
  CreateDirectoryW(Widen(data).c_str(), nullptr);
  // Parts of 100 KiB, the welcome note already seen, no checksum file.
  ASSERT_NO_FATAL_FAILURE(testcommon::InstallProgramCopy(
      VELKAN_EXE, app,
      "[Directories]\r\nSaveSize=100\r\n"
      "[Preferences]\r\nSaveLastSize=1\r\nSaveUnit=2\r\nDonated=1\r\nChecksumFile=0\r\n"));
  Plant(app);
  Plant(data);
  const std::string original = RandomBytes(250 * 1024 + 17, 32);
  WriteBytes(data + "movie.bin", original);

  // Started in the data folder: planted DLLs in its current folder too.
  ProgramRun run = OpenDialogThenSplit(app + "Velkan.exe", data, data + "movie.bin");
  // (A planted DLL that lacks what the program binds to makes it fail or hang: the markers are
  // read in any case.)
  EXPECT_EQ(Markers(app), std::vector<std::string>{}) << "loaded by Velkan from its folder";
  EXPECT_EQ(Markers(data), std::vector<std::string>{}) << "loaded by Velkan from its current folder";
  ASSERT_FALSE(run.timedOut) << "the program did not end (step " << run.step << ", "
                             << run.boxes.size() << " boxes)";
  EXPECT_TRUE(run.dialogShown) << "the open dialog did not show";
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(run.boxes, std::vector<std::string>{"Done !!"});

  ASSERT_TRUE(DeleteFileW(Widen(data + "movie.bin").c_str()));
  JoinRun join = RunJoiner(data + "movie_.exe", data);
  ASSERT_FALSE(join.timedOut);
  EXPECT_EQ(join.exitCode, 0u);
  ASSERT_EQ(join.boxes.size(), 1u);
  EXPECT_EQ(join.boxes[0].text, "File fully re-assembled.");
  EXPECT_TRUE(ReadBytes(data + "movie.bin") == original) << "the rebuilt file differs";
  EXPECT_EQ(Markers(data), std::vector<std::string>{}) << "loaded by the package from its folder";
}

}  // namespace
