// Test support for the joiner: scratch folders, package building, and a runner that starts a
// joiner package in a folder, answers its message boxes and records what it showed.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/common/display.h"
#include "tests/common/files.h"
#include "tests/common/random_bytes.h"

namespace joiner_test {

// Paths and names are UTF-8 here; the harness hands them to the wide file functions (in the
// \\?\ form when long).

// A build-tree path handed over by CMake (a Linux path) as Wine sees it (drive Z:).
std::string HostPath(const std::string& unixPath);
// The bytes of the joiner program at a build-tree path, as the package writer takes them.
std::vector<char> StubOf(const char* unixPath);

using testcommon::NamesIn;
using testcommon::ReadBytes;
using testcommon::TempFolder;
using testcommon::WriteBytes;
using ::RandomBytes;

// The joiner package for the given stub: stub + record + list + date + attributes + list
// offset. The list's bytes are stored as given; record is empty for a package without one, and
// otherwise gets its CRC-32, which covers the list and trailer too, written here.
std::string BuildPackage(const std::string& stub, const std::string& list, int32_t date,
                         uint32_t attributes, const std::string& record = "");

// The integrity record (common/package_format.h) for parts of these contents, in list order,
// with the given flags; BuildPackage seals it.
std::string IntegrityRecord(const std::vector<std::string>& parts, uint32_t flags);

// "movie.000", "movie.001", ...: the names the parts of fileName get.
std::string PartName(const std::string& fileName, int n);
// "target|part0|...|" for fileName in n parts.
std::string PartList(const std::string& fileName, int n);

// DOS packed local date and time for the given local calendar time.
int32_t DosDate(int year, int month, int day, int hour, int minute, int second);
// The UTC file time of a local calendar time, for comparing with what a file carries.
FILETIME LocalToFileTime(int year, int month, int day, int hour, int minute, int second);
FILETIME LastWriteTime(const std::string& path);
int64_t FileTimeDistance(const FILETIME& a, const FILETIME& b);  // in 100 ns units, >= 0

// What a message box of the joiner showed, and whether the joiner's own window was enabled
// while it was up (a task-modal box disables it).
struct Box {
  std::string caption;
  std::string text;
  bool mainWindowEnabled = true;
};

// The joiner's window as it was when its first message box other than a question appeared.
struct WindowState {
  bool found = false;
  bool visible = false;
  std::string className, caption;
  RECT rect = {};
  POINT cursor = {};  // the mouse pointer when the window was read
  std::string progressClass;
  RECT progressRect = {};  // in the main window's client coordinates
  int progressLow = -1, progressHigh = -1, progressPos = -1;
  std::string textClass, text;
  RECT textRect = {};
};

// The top-level windows of a joiner's process: its main window (class "GenericMain") and its
// visible message boxes.
struct JoinerWindows {
  HWND main = nullptr;
  std::vector<HWND> boxes;
};
JoinerWindows FindJoinerWindows(DWORD processId);

struct JoinRun {
  DWORD exitCode = 0xFFFFFFFF;
  bool timedOut = false;
  std::vector<Box> boxes;      // the boxes with an OK button
  std::vector<Box> questions;  // the Yes/No boxes, in the order asked
  WindowState window;
};

bool Contains(const std::string& text, const std::string& part);
std::vector<std::string> Sorted(std::vector<std::string> names);

// Checks that the run ended with exit code 1 and, with a display, one "Application Error" box
// whose text holds every fragment and says that no file was changed.
void ExpectRefused(const JoinRun& run, const std::vector<std::string>& fragments);

// True when the joiner can show windows here (Wine has an X display); under CI a missing
// display fails the calling test.
using testcommon::HaveDisplay;

// Starts the program at exePath with folder as its current folder, with the extra environment
// entries ("NAME=value") added, answers every message box it shows (recording them: a Yes/No
// box with `answer`, IDYES or IDNO) and waits for its end. Gives up (and kills it) after a
// minute.
JoinRun RunJoiner(const std::string& exePath, const std::string& folder,
                  const std::vector<std::string>& extraEnvironment = {}, int answer = IDYES);

// How a join that the user closed ended (CloseWhileJoining).
struct ClosedJoin {
  bool started = false;    // its window came up and its temporary file appeared
  bool running = false;    // still running when the window was closed, answering its messages
  bool ended = false;      // it ended within 10 s of the close (else it was killed)
  bool boxSeen = false;    // it showed a message box after the close
  DWORD endMs = 0;         // from the close to its end
  DWORD exitCode = 0xFFFFFFFF;
};

// Starts the program at exePath in folder with the extra environment entries, waits until its
// window is up and a temporary file ("orv...") is in the folder (answering Yes to a question
// meanwhile), then `waitMs` more, and closes the window with Alt+F4 typed as real input. Needs a
// display.
ClosedJoin CloseWhileJoining(const std::string& exePath, const std::string& folder,
                             const std::vector<std::string>& extraEnvironment, DWORD waitMs);

// How a join ended that was killed (TerminateProcess, as Task Manager or a power cut would end
// it) once its temporary file ("orv...") was in the folder.
struct KilledJoin {
  bool started = false;        // its temporary file appeared
  bool running = false;        // it was still running when killed
  bool temporaryLeft = false;  // a temporary file was still there 5 s after its end
};
KilledJoin KillWhileJoining(const std::string& exePath, const std::string& folder,
                            const std::vector<std::string>& extraEnvironment);

// A window's class name and its text (UTF-8).
std::string WindowClass(HWND window);
std::string WindowText(HWND window);

// Resource `name` of `type` in the program file exe, as bytes ("" when it has none).
std::string ResourceOf(const std::string& exe, LPCSTR type, LPCSTR name);

}  // namespace joiner_test
