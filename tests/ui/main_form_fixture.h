// The main window driven through its handlers, with every message box and open-file dialog
// answered by the dialog recorder: the fixture and helpers of its tests (main_form_*_test.cpp).
// Each test works in a temporary folder of its own with its own settings file. The programs
// carry the splitter's resources (joiner stub, version 1.0.2.8).
#pragma once

#include <gtest/gtest.h>

// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>
// clang-format on

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "package_format.h"
#include "splitter/base/Text.h"
#include "splitter/engine/ChecksumFile.h"
#include "splitter/engine/Crc32.h"
#include "splitter/engine/FileIO.h"
#include "splitter/engine/JoinerPackage.h"
#include "splitter/engine/Paths.h"
#include "splitter/forms/Dialogs.h"
#include "splitter/forms/Forms.h"
#include "splitter/forms/Thread.h"
#include "splitter/ui/CommandLine.h"
#include "splitter/ui/FormAbout.h"
#include "splitter/ui/MainForm.h"
#include "splitter/ui/MainFormRules.h"
#include "tests/common/dialog_recorder.h"
#include "tests/common/files.h"
#include "tests/common/keyboard_input.h"
#include "tests/common/mouse_input.h"
#include "tests/common/pump.h"
#include "tests/common/random_bytes.h"
#include "tests/common/write_seam.h"
#include "tests/joiner/joiner_harness.h"

// ---- Files ----

// Files through the shared helpers: UTF-8 paths of any script and length.
using testcommon::Exists;
using testcommon::NamesIn;
using testcommon::RemoveTree;
using testcommon::WriteBytes;

// The file's bytes; empty when there is no such file.
inline std::string ReadOrEmpty(const std::string& path) {
  return Exists(path) ? testcommon::ReadBytes(path) : std::string();
}

// The package an earlier split of this file wrote: its record names the file's size (and the
// trailer its time), as the window's own split writes it.
inline void WriteEarlierPackage(const std::string& source, const std::string& folder, int parts) {
  const uint64_t size = ReadOrEmpty(source).size();
  std::vector<PartCheck> checks;
  for (int i = 0; i < parts; ++i)
    checks.push_back({size / parts + (i == parts - 1 ? size % parts : 0), 0});
  WriteJoinerPackage(source, folder, parts, LoadJoinerStub(), checks);
}

inline std::string IniValue(const std::string& ini, const char* section, const char* key) {
  wchar_t buf[2048];
  GetPrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(), L"<missing>", buf, 2048,
                           Widen(ini).c_str());
  return Narrow(buf);
}

// ---- Messages ----

using testcommon::PumpUntil;

inline void Pump() { testcommon::PumpMessages(); }

using testcommon::MouseInput;

const int64_t KiB = 1024;

class MainFormTest : public ::testing::Test {
 public:
  void SetUp() override {
    root_ = rootFolder_.Path();
    ini_ = root_ + "Velkan.ini";
    data_ = root_ + "data\\";
    CreateDirectoryA(data_.c_str(), nullptr);
    // No welcome panel unless a test asks for it: it covers the window and refuses drops.
    WritePrivateProfileStringA("Preferences", "Donated", "1", ini_.c_str());
    // No checksum file unless a test asks for it (ChecksumFileTest below): the other tests
    // count the files a split leaves.
    WritePrivateProfileStringA("Preferences", "ChecksumFile", "0", ini_.c_str());
  }

  void TearDown() override {
    form_.reset();
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini_.c_str());
  }

  // The data folder made empty again and the last rebuild's folder gone, for the next case of a
  // table.
  void EmptyData() {
    RemoveTree(data_);
    RemoveTree(root_ + "rebuilt\\");
    CreateDirectoryA(data_.c_str(), nullptr);
  }

  TForm1& Start() {
    form_ = std::make_unique<TForm1>(ini_);
    form_->Show();
    Pump();
    return *form_;
  }

  // From now on every position the progress bar is set to is added to `positions`.
  void RecordBarPositions(std::vector<int>* positions) {
    form_->ProgressBar1.OnMessage = [positions](UINT msg, WPARAM w, LPARAM, LRESULT&) {
      if (msg == PBM_SETPOS) positions->push_back(static_cast<int>(w));
      return false;
    };
  }

  // Closes the window (the close sequence writes the settings) and starts a new one.
  TForm1& Restart() {
    form_->Close();
    Pump();
    form_.reset();
    return Start();
  }

  void ChooseFile(const std::string& path) {
    rec_.openAnswers.push_back(path);
    form_->Button_OpenFileClick(&form_->Button_OpenFile);
  }

  void ChooseFolder(const std::string& folder) {
    rec_.openAnswers.push_back(folder + "Select Directory");
    form_->Button_SavePathClick(&form_->Button_SavePath);
  }

  // One click on the step bar's upper arrow: 128 KiB more per part.
  void StepUp(int clicks = 1) {
    for (int i = 0; i < clicks; ++i) form_->ScrollBar1.SetPosition(-256);
  }

  // Clicks "Split file ..." and waits for the completion step.
  bool SplitAndWait() {
    form_->Button_VelkanClick(&form_->Button_Velkan);
    return PumpUntil([this] { return !form_->JobRunning(); });
  }

  // Writes `bytes` as the data folder's `name`, starts the window on it with the re-assembler
  // `batch` chooses, steps the part size up `clicks` times and splits: the earlier set that a
  // re-split meets. True when the split has ended.
  bool SplitNewFile(const std::string& name, const std::string& bytes, bool batch = false,
                    int clicks = 1) {
    WriteBytes(data_ + name, bytes);
    Start();
    ChooseFile(data_ + name);
    form_->CheckBox_dosbatch.SetChecked(batch);
    StepUp(clicks);
    return SplitAndWait();
  }

  std::vector<std::string> Messages() const { return rec_.Texts(TDialogRecorder::kMessage); }
  std::vector<std::string> Errors() const { return rec_.Texts(TDialogRecorder::kError); }

  // The window's state that a refused split must leave as it was.
  struct Snapshot {
    std::vector<std::string> files;
    int clientHeight;
    bool splitEnabled;
    std::string numParts;
    bool operator==(const Snapshot& o) const {
      return files == o.files && clientHeight == o.clientHeight && splitEnabled == o.splitEnabled &&
             numParts == o.numParts;
    }
  };
  Snapshot Snap(const std::string& dir) const {
    return {NamesIn(dir), form_->ClientHeight(), form_->Button_Velkan.Enabled(),
            form_->Edit_NumParts.Text()};
  }

  TDialogRecorder rec_;
  testcommon::TempFolder rootFolder_;  // removed with everything in it after TearDown
  std::string root_, ini_, data_;
  std::unique_ptr<TForm1> form_;
};

// The two re-assemblers a split can leave, for tables that run a test with each.
struct SplitMethod {
  const char* name;
  bool batch;  // the batch script instead of the package
};
inline const SplitMethod kSplitMethods[] = {{"executable method", false}, {"batch method", true}};

// The busy-list controls, by name, for checks over all of them.
inline std::vector<std::pair<const char*, TControl*>> BusyList(TForm1& f) {
  return {{"ScrollBar1", &f.ScrollBar1},           {"ScrollBar2", &f.ScrollBar2},
          {"Button_OpenFile", &f.Button_OpenFile}, {"Button_SavePath", &f.Button_SavePath},
          {"Button_Fixed", &f.Button_Fixed},       {"Button_Prefs", &f.Button_Prefs},
          {"Button_Velkan", &f.Button_Velkan},     {"Button_Exit", &f.Button_Exit}};
}

// ---- Shared by several files: a folder's files, the real question box, a rebuild, a slow disk ----

// The files of a folder with their contents.
inline std::map<std::string, std::string> Contents(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : NamesIn(dir)) {
    const DWORD attributes = GetFileAttributesW(WinPath(dir + name).c_str());
    files[name] = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
                      ? "<folder>"
                      : ReadOrEmpty(dir + name);
  }
  return files;
}

// Shows the question (the typed dialog) for real, and records every other message as the
// recorder does.
class RealQuestion : public TDialogRecorder {
 public:
  TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                          TMsgDlgBtn defaultButton) override {
    TDialogRecorder::MessageDlg(text, type, buttons, defaultButton);  // recorded, not answered
    return TWin32Dialogs().MessageDlg(text, type, buttons, defaultButton);
  }
};

// Answers this program's question box with the mouse, as a user does: from a thread of its own
// while the main thread is in the box's modal loop, it finds the box, reads it, moves the
// pointer onto the chosen button and clicks it (SendInput). VELKAN_TEST_HOLD_MS keeps the box
// up that long before the click (for a screenshot).
class QuestionClicker {
 public:
  explicit QuestionClicker(std::string press) : press_(std::move(press)) {
    thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
  }
  ~QuestionClicker() { Finish(); }

  // Waits for the thread; true when it has ended.
  bool Finish() {
    if (!thread_) return true;
    const bool ended = WaitForSingleObject(thread_, 30000) == WAIT_OBJECT_0;
    CloseHandle(thread_);
    thread_ = nullptr;
    return ended;
  }

  bool found = false;          // the box was seen
  bool closedByClick = false;  // it went away after the real click
  std::string caption, text, focused;
  std::vector<std::string> buttons;  // left to right
  std::string defaultButton;         // the one drawn as default

 private:
  static std::string Text(HWND w) {
    char buf[1024] = {};
    GetWindowTextA(w, buf, sizeof buf);
    return buf;
  }

  static BOOL CALLBACK FindBox(HWND w, LPARAM p) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    char cls[32] = {};
    GetClassNameA(w, cls, sizeof cls);
    if (pid == GetCurrentProcessId() && IsWindowVisible(w) && std::string(cls) == "#32770" &&
        Text(w) == "Confirm") {
      *reinterpret_cast<HWND*>(p) = w;
      return FALSE;
    }
    return TRUE;
  }

  static BOOL CALLBACK Collect(HWND w, LPARAM p) {
    reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
    return TRUE;
  }

  static DWORD WINAPI Run(LPVOID p) {
    static_cast<QuestionClicker*>(p)->Answer();
    return 0;
  }

  void Answer() {
    HWND box = nullptr;
    HWND target = nullptr;
    for (int i = 0; i < 1000 && !target; ++i) {
      Sleep(20);
      box = nullptr;
      EnumWindows(FindBox, reinterpret_cast<LPARAM>(&box));
      if (!box) continue;
      std::vector<HWND> children;
      EnumChildWindows(box, Collect, reinterpret_cast<LPARAM>(&children));
      std::vector<std::pair<LONG, HWND>> row;
      text.clear();
      for (HWND c : children) {
        char cls[32] = {};
        GetClassNameA(c, cls, sizeof cls);
        const LONG style = GetWindowLongA(c, GWL_STYLE);
        if (std::string(cls) == "Button") {
          RECT r;
          GetWindowRect(c, &r);
          row.push_back({r.left, c});
        } else if ((style & SS_TYPEMASK) != SS_ICON) {
          text = Text(c);
        }
      }
      if (row.empty() || text.empty()) continue;  // not laid out yet
      std::sort(row.begin(), row.end());
      buttons.clear();
      for (auto& b : row) {
        buttons.push_back(Text(b.second));
        if ((GetWindowLongA(b.second, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
          defaultButton = Text(b.second);
        if (Text(b.second) == press_) target = b.second;
      }
      if (!target) return;  // not the expected buttons: the test fails on what it read
    }
    if (!target) return;
    found = true;
    caption = Text(box);
    GUITHREADINFO gui = {};
    gui.cbSize = sizeof gui;
    if (GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &gui))
      focused = Text(gui.hwndFocus);
    char hold[16] = {};
    if (GetEnvironmentVariableA("VELKAN_TEST_HOLD_MS", hold, sizeof hold)) Sleep(atoi(hold));

    testcommon::ClickMiddleOf(target);
    for (int i = 0; i < 150 && IsWindow(box); ++i) Sleep(20);
    closedByClick = !IsWindow(box);
    // Never leave the test hanging on a box the click missed: the test fails on closedByClick.
    if (!closedByClick) PostMessageA(target, BM_CLICK, 0, 0);
  }

  std::string press_;
  HANDLE thread_ = nullptr;
};

// Copies the package and the parts it lists into a new folder, starts the package there and
// returns the file it rebuilt (empty when it did not say it had).
inline std::string RebuildWithPackage(const std::string& from, const std::string& package,
                                      const std::vector<std::string>& parts,
                                      const std::string& name, const std::string& into) {
  CreateDirectoryW(WinPath(into).c_str(), nullptr);
  for (const std::string& f : parts)
    CopyFileW(WinPath(from + f).c_str(), WinPath(into + f).c_str(), FALSE);
  CopyFileW(WinPath(from + package).c_str(), WinPath(into + package).c_str(), FALSE);
  const joiner_test::JoinRun run = joiner_test::RunJoiner(into + package, into);
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_FALSE(run.timedOut);
  return run.exitCode == 0 ? ReadOrEmpty(into + name) : std::string();
}

// Write seam for a split that is still running when the window closes: lets `budget` bytes
// through at full speed, then says so and slows every write down.
inline std::atomic<int64_t> g_slowAfter{0};
inline std::atomic<bool> g_slowed{false};
inline std::atomic<int> g_slowMs{20};  // each slow write's delay

inline BOOL WINAPI SlowWrite(HANDLE h, LPCVOID p, DWORD n, LPDWORD done, LPOVERLAPPED o) {
  if ((g_slowAfter -= n) <= 0) {
    g_slowed = true;
    Sleep(g_slowMs);
  }
  return ::WriteFile(h, p, n, done, o);
}
