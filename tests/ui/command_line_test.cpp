// The real program started with a file on its command line, as Windows starts it for a file
// dropped on its icon, "Open with" or the Send To menu. Each case runs a copy of Velkan.exe in a
// folder of its own (its settings file goes beside it) and reads its windows from outside.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "splitter/ui/MainFormRules.h"
#include "tests/common/files.h"
#include "tests/common/random_bytes.h"

namespace {

using testcommon::TempFolder;
using testcommon::WriteBytes;

std::string Folder(const std::string& path) { return path.substr(0, path.find_last_of('\\') + 1); }

std::string TestFolder() {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  return Folder(self);
}

std::string ClassOf(HWND w) {
  char name[64] = {};
  GetClassNameA(w, name, sizeof name);
  return name;
}

// WM_GETTEXT: GetWindowText does not ask a window of another process for its text.
std::string TextOf(HWND w) {
  char text[1024] = {};
  SendMessageTimeoutA(w, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_BLOCK, 5000,
                      nullptr);
  return text;
}

// The visible top-level window of a process with the given class.
HWND WindowOf(DWORD pid, const std::string& cls) {
  struct Search {
    DWORD pid;
    std::string cls;
    HWND found;
  } search{pid, cls, nullptr};
  EnumWindows(
      [](HWND w, LPARAM p) CALLBACK -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner != s->pid || !IsWindowVisible(w) || ClassOf(w) != s->cls) return TRUE;
        s->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitForWindow(DWORD pid, const std::string& cls, DWORD ms = 30000) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (HWND w = WindowOf(pid, cls)) return w;
    if (GetTickCount() - start > ms) return nullptr;
    Sleep(50);
  }
}

// The texts of a window's edit boxes.
std::set<std::string> EditTexts(HWND window) {
  std::set<std::string> texts;
  EnumChildWindows(
      window,
      [](HWND w, LPARAM p) CALLBACK -> BOOL {
        if (ClassOf(w) == "Edit") reinterpret_cast<std::set<std::string>*>(p)->insert(TextOf(w));
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&texts));
  return texts;
}

// Velkan.exe copied into its own folder, started with a command line, ended by the test.
class Program {
 public:
  Program(const std::string& folder, const std::string& arguments) {
    exe_ = folder + "Velkan.exe";
    CopyFileA((TestFolder() + "Velkan.exe").c_str(), exe_.c_str(), FALSE);
    // No welcome panel: it is the first run of this copy.
    WritePrivateProfileStringA("Preferences", "Donated", "1", (folder + "Velkan.ini").c_str());
    std::string line = "\"" + exe_ + "\" " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    started_ = CreateProcessA(exe_.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr,
                              folder.c_str(), &startup, &process_) != 0;
    if (started_) CloseHandle(process_.hThread);
  }
  ~Program() {
    if (!started_) return;
    if (WaitForSingleObject(process_.hProcess, 0) != WAIT_OBJECT_0) {
      if (HWND w = WindowOf(process_.dwProcessId, "VelkanControl")) PostMessageA(w, WM_CLOSE, 0, 0);
      if (WaitForSingleObject(process_.hProcess, 20000) != WAIT_OBJECT_0)
        TerminateProcess(process_.hProcess, 99);
    }
    CloseHandle(process_.hProcess);
  }
  bool Started() const { return started_; }
  DWORD Pid() const { return process_.dwProcessId; }

 private:
  std::string exe_;
  bool started_ = false;
  PROCESS_INFORMATION process_ = {};
};

TEST(CommandLine, TheRealProgramTakesTheFileOrSaysWhatADropWouldSay) {
  TempFolder dir;
  const std::string movie = dir.Path() + "movie one.bin";
  WriteBytes(movie, RandomBytes(300 * 1024, 41));
  CreateDirectoryA((dir.Path() + "a folder").c_str(), nullptr);
  struct Case {
    const char* name;
    std::string arguments;
    const char* message;  // nullptr: the file is taken
  };
  const std::vector<Case> cases = {
      {"a file with a space, quoted", "\"" + movie + "\"", nullptr},
      {"a folder", "\"" + dir.Path() + "a folder\"", "A folder cannot be split: drop a file !!"},
      {"a missing file", "\"" + dir.Path() + "gone.bin\"", "File does not exists !!"},
      {"two files", "\"" + movie + "\" \"" + movie + "\"",
       "Drop a single file to split, not several !!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder home;
    Program velkan(home.Path(), c.arguments);
    ASSERT_TRUE(velkan.Started());
    if (c.message) {
      HWND box = WaitForWindow(velkan.Pid(), "#32770");
      ASSERT_NE(box, nullptr) << "no message box";
      EXPECT_EQ(TextOf(box), "Velkan");
      EXPECT_EQ(TextOf(GetDlgItem(box, 0xFFFF)), c.message);
      PostMessageA(box, WM_COMMAND, IDOK, 0);
      HWND main = WaitForWindow(velkan.Pid(), "VelkanControl");
      ASSERT_NE(main, nullptr);
      EXPECT_EQ(EditTexts(main).count(ShortenPath(movie)), 0u);
    } else {
      HWND main = WaitForWindow(velkan.Pid(), "VelkanControl");
      ASSERT_NE(main, nullptr);
      // The window shows before it takes the file.
      std::set<std::string> texts;
      for (DWORD start = GetTickCount(); GetTickCount() - start < 20000; Sleep(50)) {
        texts = EditTexts(main);
        if (texts.count("300")) break;
      }
      EXPECT_EQ(texts.count(ShortenPath(movie)), 1u) << "the file is shown";
      EXPECT_EQ(texts.count("300"), 1u) << "its size in Kb";
      EXPECT_EQ(WindowOf(velkan.Pid(), "#32770"), nullptr) << "no message";
    }
  }
}

}  // namespace
