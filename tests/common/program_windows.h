// Another process's windows, for the tests that drive a real program of this build from outside
// (Velkan.exe started with a file on its command line): starting it, its main window and its
// dialogs (message boxes and the common dialogs, class #32770), and a box's text.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "splitter/base/Text.h"
#include "tests/joiner/joiner_harness.h"

namespace testcommon {

// The visible top-level windows of one process: its first unowned window and its dialogs.
struct TopLevel {
  DWORD process = 0;
  HWND main = nullptr;
  std::vector<HWND> dialogs;
};

inline BOOL CALLBACK CollectTopLevel(HWND window, LPARAM param) {
  TopLevel* t = reinterpret_cast<TopLevel*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != t->process || !IsWindowVisible(window)) return TRUE;
  if (joiner_test::WindowClass(window) == "#32770")
    t->dialogs.push_back(window);
  else if (t->main == nullptr && GetWindow(window, GW_OWNER) == nullptr)
    t->main = window;
  return TRUE;
}

inline TopLevel TopLevelOf(DWORD process) {
  TopLevel top;
  top.process = process;
  EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&top));
  return top;
}

inline BOOL CALLBACK FindStaticText(HWND child, LPARAM param) {
  using joiner_test::WindowText;
  if (_stricmp(joiner_test::WindowClass(child).c_str(), "Static") != 0 || WindowText(child).empty())
    return TRUE;
  *reinterpret_cast<std::string*>(param) = WindowText(child);
  return FALSE;
}

// The text of a message box; empty while it is not laid out yet.
inline std::string BoxText(HWND box) {
  std::string text;
  EnumChildWindows(box, FindStaticText, reinterpret_cast<LPARAM>(&text));
  return text;
}

// Starts exe with `argument` on its command line, in `folder` (empty: the caller's); false
// (with a test failure naming the error) when it cannot start.
inline bool StartProgram(const std::string& exe, const std::string& argument,
                         const std::string& folder, PROCESS_INFORMATION* process) {
  std::wstring commandLine = L"\"" + Widen(exe) + L"\" \"" + Widen(argument) + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  *process = {};
  const std::wstring wideFolder = Widen(folder);
  if (!CreateProcessW(Widen(exe).c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                      folder.empty() ? nullptr : wideFolder.c_str(), &startup, process)) {
    ADD_FAILURE() << "cannot start " << exe << ": error " << GetLastError();
    return false;
  }
  CloseHandle(process->hThread);
  return true;
}

// A copy of the program `exe` (a host path) in the folder `app`, created, with its own settings
// file `ini` beside it, so that a test's settings never reach another run.
inline void InstallProgramCopy(const std::string& exe, const std::string& app,
                               const std::string& ini) {
  CreateDirectoryW(Widen(app).c_str(), nullptr);
  ASSERT_TRUE(CopyFileW(Widen(joiner_test::HostPath(exe)).c_str(),
                        Widen(app + "Velkan.exe").c_str(), FALSE))
      << "error " << GetLastError();
  joiner_test::WriteBytes(app + "Velkan.ini", ini);
}

}  // namespace testcommon
