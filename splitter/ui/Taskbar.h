// The window's taskbar button as a progress bar (ITaskbarList3, Windows 7 and later). The shell's
// COM library (ole32) is loaded from System32 by flag when the first job starts, as every DLL
// beyond the program's static imports is; where the system has no such interface (or Wine's
// taskbar does without it) nothing is shown and nothing fails.
#pragma once

#include <windows.h>

class TTaskbarProgress {
 public:
  explicit TTaskbarProgress(HWND window) : window_(window) {}
  ~TTaskbarProgress();
  TTaskbarProgress(const TTaskbarProgress&) = delete;
  TTaskbarProgress& operator=(const TTaskbarProgress&) = delete;

  // percent 0..100; paused shows the button's bar in the paused colour.
  void Show(int percent, bool paused);
  // No progress on the button any more.
  void Clear();
  // Whether the system answered with the interface (for tests and the report).
  bool Available();

 private:
  bool Connect();

  HWND window_;
  bool tried_ = false;
  HMODULE ole32_ = nullptr;
  bool comStarted_ = false;
  struct ITaskbarList3* list_ = nullptr;
};
