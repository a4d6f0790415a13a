// The program of this build as a user runs it: Velkan.exe started with a file on its command
// line, "Split file ..." clicked with the mouse, its "Done !!" answered; then the package it wrote
// rebuilds the file in a folder without the original. In the 32-bit build this is the release.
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

BOOL CALLBACK FindSplitButton(HWND child, LPARAM param) {
  if (WindowText(child) != "Split file ...") return TRUE;
  *reinterpret_cast<HWND*>(param) = child;
  return FALSE;
}

// What a run of the program showed, in order.
struct ProgramRun {
  std::vector<std::string> boxes;
  bool clicked = false;
  bool timedOut = false;
  DWORD exitCode = 0xFFFFFFFF;
};

// Starts exe with `argument` on its command line, clicks its "Split file ..." button once its
// window is up, answers every box it shows with OK, and closes the window after "Done !!".
// Slow machines (an emulated processor for the 32-bit build) get two minutes.
ProgramRun SplitThroughTheWindow(const std::string& exe, const std::string& argument) {
  PROCESS_INFORMATION process;
  if (!testcommon::StartProgram(exe, argument, "", &process)) return {};
  ProgramRun run;
  std::vector<HWND> answered;
  const DWORD start = GetTickCount();
  bool closing = false;
  DWORD clickedAt = 0;
  while (WaitForSingleObject(process.hProcess, 20) != WAIT_OBJECT_0) {
    if (GetTickCount() - start > 120000) {
      TerminateProcess(process.hProcess, 99);
      WaitForSingleObject(process.hProcess, 5000);
      run.timedOut = true;
      break;
    }
    const testcommon::TopLevel top = testcommon::TopLevelOf(process.dwProcessId);
    for (HWND box : top.dialogs) {
      if (std::find(answered.begin(), answered.end(), box) != answered.end()) continue;
      const std::string text = testcommon::BoxText(box);
      if (text.empty()) continue;  // not laid out yet
      run.boxes.push_back(text);
      answered.push_back(box);
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      if (text == "Done !!") closing = true;
    }
    if (top.main == nullptr) continue;
    if (closing && top.dialogs.empty()) {
      PostMessageW(top.main, WM_CLOSE, 0, 0);
      closing = false;
    }
    // A click that the window did not take (Wine now and then loses one under load: no box
    // and the button still "Split file ..." ten seconds on) is made again.
    if (run.clicked && (!run.boxes.empty() || GetTickCount() - clickedAt < 10000)) continue;
    HWND button = nullptr;
    EnumChildWindows(top.main, FindSplitButton, reinterpret_cast<LPARAM>(&button));
    if (button == nullptr || !IsWindowVisible(button)) continue;
    SetForegroundWindow(top.main);
    testcommon::ClickMiddleOf(button);
    run.clicked = true;
    clickedAt = GetTickCount();
  }
  GetExitCodeProcess(process.hProcess, &run.exitCode);
  CloseHandle(process.hProcess);
  return run;
}

TEST(WindowSplit, ProgramSplitsThroughItsWindowAndThePackageRebuildsTheFile) {
  REQUIRE_DISPLAY("the program's window needs a display");
  TempFolder root;
  const std::string app = root.Path() + "app\\", data = root.Path() + "data\\";
  CreateDirectoryW(Widen(data).c_str(), nullptr);
  // A copy of the program with settings of its own beside it: parts of 100 KiB, the welcome note
  // already seen.
  ASSERT_NO_FATAL_FAILURE(testcommon::InstallProgramCopy(
      VELKAN_EXE, app,
      "[Directories]\r\nSaveSize=100\r\n"
      "[Preferences]\r\nSaveLastSize=1\r\nSaveUnit=2\r\nDonated=1\r\n"));
  const std::string original = RandomBytes(250 * 1024 + 17, 18);
  WriteBytes(data + "movie.bin", original);

  ProgramRun run = SplitThroughTheWindow(app + "Velkan.exe", data + "movie.bin");
  ASSERT_FALSE(run.timedOut) << "the program did not end";
  EXPECT_TRUE(run.clicked);
  EXPECT_EQ(run.exitCode, 0u);
  ASSERT_EQ(run.boxes, std::vector<std::string>{"Done !!"});
  EXPECT_EQ(NamesIn(data), (std::vector<std::string>{"movie.000", "movie.001", "movie.002",
                                                     "movie.bin", "movie.sfv", "movie_.exe"}));

  // The receiver has the parts and the package only.
  ASSERT_TRUE(DeleteFileW(Widen(data + "movie.bin").c_str()));
  JoinRun join = RunJoiner(data + "movie_.exe", data);
  ASSERT_FALSE(join.timedOut);
  EXPECT_EQ(join.exitCode, 0u);
  ASSERT_EQ(join.boxes.size(), 1u);
  EXPECT_EQ(join.boxes[0].text, "File fully re-assembled.");
  EXPECT_TRUE(ReadBytes(data + "movie.bin") == original) << "the rebuilt file differs";
}

}  // namespace
