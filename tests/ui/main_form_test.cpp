// The main window driven through its handlers, with every message box and open-file dialog
// answered by the dialog recorder. Each test works in a temporary folder of its own with its own
// settings file. The program carries the splitter's resources (joiner stub, version 1.0.2.8).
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

namespace {

// ---- Files ----

// Files through the shared helpers: UTF-8 paths of any script and length.
using testcommon::Exists;
using testcommon::NamesIn;
using testcommon::RemoveTree;
using testcommon::WriteBytes;

// The file's bytes; empty when there is no such file.
std::string ReadOrEmpty(const std::string& path) {
  return Exists(path) ? testcommon::ReadBytes(path) : std::string();
}

// The package an earlier split of this file wrote: its record names the file's size (and the
// trailer its time), as the window's own split writes it.
void WriteEarlierPackage(const std::string& source, const std::string& folder, int parts) {
  const uint64_t size = ReadOrEmpty(source).size();
  std::vector<PartCheck> checks;
  for (int i = 0; i < parts; ++i)
    checks.push_back({size / parts + (i == parts - 1 ? size % parts : 0), 0});
  WriteJoinerPackage(source, folder, parts, LoadJoinerStub(), checks);
}


std::string IniValue(const std::string& ini, const char* section, const char* key) {
  wchar_t buf[2048];
  GetPrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(), L"<missing>", buf, 2048,
                           Widen(ini).c_str());
  return Narrow(buf);
}

// ---- Messages ----

using testcommon::PumpUntil;

void Pump() { testcommon::PumpMessages(); }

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

  TForm1& Start() {
    form_ = std::make_unique<TForm1>(ini_);
    form_->Show();
    Pump();
    return *form_;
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

// The busy-list controls, by name, for checks over all of them.
std::vector<std::pair<const char*, TControl*>> BusyList(TForm1& f) {
  return {{"ScrollBar1", &f.ScrollBar1},           {"ScrollBar2", &f.ScrollBar2},
          {"Button_OpenFile", &f.Button_OpenFile}, {"Button_SavePath", &f.Button_SavePath},
          {"Button_Fixed", &f.Button_Fixed},       {"Button_Prefs", &f.Button_Prefs},
          {"Button_Velkan", &f.Button_Velkan},     {"Button_Exit", &f.Button_Exit}};
}

// ---------------------------------------------------------------------------------------------
// Start

TEST_F(MainFormTest, StartsBorderlessAtItsPlaceWithTheDesignTexts) {
  TForm1& f = Start();
  EXPECT_EQ(f.Left(), 224);
  EXPECT_EQ(f.Top(), 87);
  EXPECT_EQ(f.ClientWidth(), 395);
  EXPECT_EQ(f.ClientHeight(), 164);
  EXPECT_EQ(f.Width(), 395) << "no border";
  EXPECT_EQ(f.Caption(), " Tessaly");
  EXPECT_EQ(f.Edit_SavePath.Text(), kSameFolderText);
  EXPECT_EQ(f.Edit_Units.Text(), "Kb");
  EXPECT_EQ(f.SizeModel().UnitDivisor(), 1024);
  EXPECT_FALSE(f.ScrollBar1.Enabled());
  EXPECT_FALSE(f.Button_Fixed.Enabled());
  EXPECT_TRUE(f.Button_Exit.Focused());
  // Panels parked beyond the right edge, so the progress bar and panels are out of sight.
  for (TPanel* p : {&f.Panel_size, &f.Panel_option, &f.Panel_first}) {
    EXPECT_EQ(p->Left(), 455);
    EXPECT_FALSE(f.PanelShown(*p));
  }
  EXPECT_GE(f.ProgressBar1.Top(), f.ClientHeight());
}

// ---------------------------------------------------------------------------------------------
// Split checks: each refusal shows its message and leaves everything as it was.

TEST_F(MainFormTest, EverySplitCheckShowsItsMessageAndChangesNothing) {
  struct Case {
    const char* name;
    std::function<void(MainFormTest&)> setup;
    const char* message;  // plain message, or nullptr when the typed warning is expected
    bool wholeText;       // the message is exactly this text (else: starts with it)
  };
  const std::vector<Case> cases = {
      {"no file chosen", [](MainFormTest&) {}, "File does not exists !!", true},
      {"chosen file deleted",
       [](MainFormTest& t) {
         WriteBytes(t.data_ + "gone.bin", RandomBytes(300 * KiB, 1));
         t.ChooseFile(t.data_ + "gone.bin");
         t.StepUp();
         DeleteFileA((t.data_ + "gone.bin").c_str());
       },
       "File does not exists !!", true},
      {"save folder removed",
       [](MainFormTest& t) {
         WriteBytes(t.data_ + "a.bin", RandomBytes(300 * KiB, 2));
         t.ChooseFile(t.data_ + "a.bin");
         t.StepUp();
         CreateDirectoryA((t.root_ + "out").c_str(), nullptr);
         t.ChooseFolder(t.root_ + "out\\");
         RemoveDirectoryA((t.root_ + "out").c_str());
       },
       "Save folder does not exists !!", true},
      {"no size chosen",
       [](MainFormTest& t) {
         WriteBytes(t.data_ + "a.bin", RandomBytes(300 * KiB, 3));
         t.ChooseFile(t.data_ + "a.bin");
       },
       "Choose a size to split !!", true},
      {"one part only (650 Mb for a 1.5 MB file)",
       [](MainFormTest& t) {
         WriteBytes(t.data_ + "a.bin", RandomBytes(1536 * KiB, 4));
         t.ChooseFile(t.data_ + "a.bin");
         t.form_->menu2_650Mb.Click();
       },
       "No parts to split to !!", true},
      {"batch line too long (12-character name, 150 parts)",
       [](MainFormTest& t) {
         WriteBytes(t.data_ + "abcdefgh.bin", RandomBytes(150 * KiB, 5));
         t.ChooseFile(t.data_ + "abcdefgh.bin");
         t.form_->CheckBox_dosbatch.SetChecked(true);
         // Parts of 1 Kb: from 128 Kb, in bytes, 127 steps down is not practical; use the
         // custom size: 1 (Kb).
         t.form_->Edit_customsize.SetText("1");
         t.form_->Button_sizeClick(&t.form_->Button_size_ok);
       },
       nullptr, false},
      {"batch script would replace the file to split",
       [](MainFormTest& t) {
         WriteBytes(t.data_ + "run.bat", RandomBytes(300 * KiB, 6));
         t.ChooseFile(t.data_ + "run.bat");
         t.StepUp();
         t.form_->CheckBox_dosbatch.SetChecked(true);
       },
       "The batch file would overwrite the file to split", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveTree(data_);
    CreateDirectoryA(data_.c_str(), nullptr);
    Start();
    c.setup(*this);
    if (c.name == std::string("batch line too long (12-character name, 150 parts)")) {
      ASSERT_EQ(form_->Edit_NumParts.Text(), "150");
    }
    rec_.Clear();
    const Snapshot before = Snap(data_);
    form_->Button_VelkanClick(&form_->Button_Velkan);
    Pump();
    ASSERT_EQ(rec_.calls.size(), 1u);
    const TDialogRecorder::Call& call = rec_.calls[0];
    if (c.message) {
      EXPECT_EQ(call.kind, TDialogRecorder::kMessage);
      if (c.wholeText) {
        EXPECT_EQ(call.text, c.message);
      } else {
        EXPECT_EQ(call.text.rfind(c.message, 0), 0u) << call.text;
        EXPECT_EQ(call.text.substr(call.text.size() - 3), " !!");
      }
    } else {
      EXPECT_EQ(call.kind, TDialogRecorder::kMessageDlg);
      EXPECT_EQ(call.type, mtWarning);
      EXPECT_EQ(call.buttons, static_cast<TMsgDlgButtons>(mbCancel));
      EXPECT_EQ(call.text,
                "Batch file's command line will be larger than Windows\r"
                "itself allows it to be..  You have three options:\r"
                "\r"
                " - Rename the file you want to split to a much shorter name\r"
                " - Split file to a smaller quantity of files\r"
                " - Use the newer 'executable' system instead of the\r"
                "   'DOS batch file' mode to re-assemble the file");
    }
    EXPECT_FALSE(form_->JobRunning());
    EXPECT_TRUE(Snap(data_) == before) << "files, height or buttons changed";
    form_.reset();
  }
}

TEST_F(MainFormTest, BatchLineThatFitsIsNotRefused) {
  // 12-character name: 130 parts estimate 1972 characters, which fits.
  WriteBytes(data_ + "abcdefgh.bin", RandomBytes(130 * KiB, 7));
  Start();
  ChooseFile(data_ + "abcdefgh.bin");
  form_->CheckBox_dosbatch.SetChecked(true);
  form_->Edit_customsize.SetText("1");
  form_->Button_sizeClick(&form_->Button_size_ok);
  ASSERT_EQ(form_->Edit_NumParts.Text(), "130");
  ASSERT_TRUE(SplitAndWait());
  EXPECT_EQ(Messages(), std::vector<std::string>{"Done !!"});
  EXPECT_TRUE(Exists(data_ + "abcdefgh.129"));
  EXPECT_TRUE(Exists(data_ + "abcdefgh.bat"));
}

// ---------------------------------------------------------------------------------------------
// Choosing the file and the save folder

TEST_F(MainFormTest, FileAndFolderDialogsAndTheSameFolderRoundTrip) {
  WriteBytes(data_ + "movie.avi", RandomBytes(300 * KiB + 17, 8));
  const std::string other = root_ + "other\\";
  CreateDirectoryA(other.c_str(), nullptr);
  Start();

  ChooseFile(data_ + "movie.avi");
  ASSERT_EQ(rec_.calls.size(), 1u);
  EXPECT_EQ(rec_.calls[0].kind, TDialogRecorder::kOpenDialog);
  EXPECT_EQ(rec_.calls[0].text, " Open file to split...");
  EXPECT_EQ(rec_.calls[0].fileName, "*.*");
  EXPECT_EQ(form_->SourcePath(), data_ + "movie.avi");
  EXPECT_EQ(form_->Edit_OldSize.Text(), "300.02");
  EXPECT_TRUE(form_->ScrollBar1.Enabled());
  EXPECT_TRUE(form_->Button_Fixed.Enabled());
  EXPECT_EQ(IniValue(ini_, "Directories", "OpenPath"), data_);

  // The next open dialog starts in the remembered folder, also when cancelled.
  rec_.Clear();
  form_->Button_OpenFileClick(nullptr);
  EXPECT_EQ(rec_.calls.at(0).initialDir, data_);
  EXPECT_EQ(form_->SourcePath(), data_ + "movie.avi");

  // Another folder.
  rec_.Clear();
  ChooseFolder(other);
  ASSERT_EQ(rec_.calls.size(), 1u);
  EXPECT_EQ(rec_.calls[0].text, " Choose path to save...");
  EXPECT_EQ(rec_.calls[0].fileName, "Select Directory");
  EXPECT_EQ(rec_.calls[0].initialDir, data_) << "same-folder text: starts at the source's folder";
  EXPECT_EQ(form_->SaveFolder(), other);
  EXPECT_EQ(form_->Edit_SavePath.Text(), other);

  // Back to the source's own folder: the same-folder text again.
  rec_.Clear();
  ChooseFolder(data_);
  EXPECT_EQ(rec_.calls.at(0).initialDir, other) << "starts at the chosen folder";
  EXPECT_EQ(form_->Edit_SavePath.Text(), kSameFolderText);
  EXPECT_EQ(form_->SaveFolder(), kSameFolderText);

  // A cancelled folder dialog changes nothing.
  form_->Button_SavePathClick(nullptr);
  EXPECT_EQ(form_->Edit_SavePath.Text(), kSameFolderText);

  // The split then writes beside the file to split.
  StepUp();
  ASSERT_TRUE(SplitAndWait());
  EXPECT_EQ(NamesIn(data_), (std::vector<std::string>{"movie.000", "movie.001", "movie.002",
                                                   "movie.avi", "movie_.exe"}));
  EXPECT_TRUE(NamesIn(other).empty());
}

// What a timer saw of the real open-file dialog while it was shown.
struct DialogSeen {
  std::string title;    // the dialog to look for
  bool accept = false;  // answer with the accept button (else cancel)
  bool found = false;
  std::string acceptText;    // the accept button's caption
  int nameAndTypeShown = 0;  // file-name and file-type controls still visible
  int nameAndTypeFound = 0;
  POINT place = {};
  POINT expected = {};
  int ticks = 0;
};
DialogSeen* g_seen = nullptr;

void CALLBACK InspectDialog(HWND, UINT, UINT_PTR id, DWORD) {
  DialogSeen& s = *g_seen;
  HWND dlg = FindWindowA("#32770", s.title.c_str());
  if (!dlg) {
    if (++s.ticks > 200) KillTimer(nullptr, id);
    return;
  }
  RECT r;
  GetWindowRect(dlg, &r);
  // The dialog is moved by a posted message after it has placed itself: wait for it.
  if ((r.left != s.expected.x || r.top != s.expected.y) && ++s.ticks < 40) return;
  KillTimer(nullptr, id);
  s.found = true;
  s.place = {r.left, r.top};
  char text[64] = "";
  GetDlgItemTextA(dlg, IDOK, text, sizeof text);
  s.acceptText = text;
  for (int control : {1090, 1152, 1148, 1089, 1136}) {
    HWND c = GetDlgItem(dlg, control);
    if (!c) continue;
    ++s.nameAndTypeFound;
    if (IsWindowVisible(c)) ++s.nameAndTypeShown;
  }
  PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(s.accept ? IDOK : IDCANCEL, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dlg, s.accept ? IDOK : IDCANCEL)));
}

TEST_F(MainFormTest, RealDialogIsMovedBesideTheWindowAndBecomesAFolderChooser) {
  WriteBytes(data_ + "movie.avi", RandomBytes(300 * KiB, 24));
  const std::string other = root_ + "other\\";
  CreateDirectoryA(other.c_str(), nullptr);
  Start();
  ChooseFile(data_ + "movie.avi");
  ChooseFolder(other);
  form_->SetBounds(150, 120, form_->Width(), form_->Height());

  IDialogs* recorder = SetDialogs(nullptr);  // the real dialogs for this test
  struct Case {
    const char* name;
    std::function<void()> open;
    const char* title;
    bool folderChooser;
  } cases[] = {
      {"save folder", [this] { form_->Button_SavePathClick(nullptr); }, " Choose path to save...",
       true},
      {"file to split", [this] { form_->Button_OpenFileClick(nullptr); }, " Open file to split...",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogSeen seen;
    seen.title = c.title;
    seen.accept = c.folderChooser;
    seen.expected = {150 + 100, 120 + 60};
    g_seen = &seen;
    SetTimer(nullptr, 0, 50, InspectDialog);
    c.open();
    g_seen = nullptr;
    ASSERT_TRUE(seen.found) << "the dialog was not seen";
    EXPECT_EQ(seen.place.x, seen.expected.x);
    EXPECT_EQ(seen.place.y, seen.expected.y);
    EXPECT_GT(seen.nameAndTypeFound, 0);
    if (c.folderChooser) {
      EXPECT_EQ(seen.acceptText, "Select");
      EXPECT_EQ(seen.nameAndTypeShown, 0);
      // Accepting the pre-filled name chose the folder the dialog was in.
      EXPECT_EQ(form_->SaveFolder(), other);
      EXPECT_EQ(form_->Edit_SavePath.Text(), other);
    } else {
      EXPECT_NE(seen.acceptText, "Select");
      EXPECT_GT(seen.nameAndTypeShown, 0);
      EXPECT_EQ(form_->SourcePath(), data_ + "movie.avi") << "cancelled: unchanged";
    }
  }
  SetDialogs(recorder);
}

TEST_F(MainFormTest, LongSourcePathIsShortenedInTheBoxOnly) {
  // A source path of exactly 80 characters.
  std::string dir = data_;
  const size_t nameLength = 10;  // "abcdef.bin"
  ASSERT_LT(dir.size() + nameLength + 1, 80u);
  dir += std::string(80 - dir.size() - nameLength - 1, 'd') + "\\";
  CreateDirectoryA(dir.c_str(), nullptr);
  const std::string path = dir + "abcdef.bin";
  ASSERT_EQ(path.size(), 80u);
  WriteBytes(path, RandomBytes(300 * KiB, 9));
  Start();
  ChooseFile(path);
  EXPECT_EQ(form_->Edit_SourceFile.Text(), path.substr(0, 22) + " ... " + path.substr(57));
  StepUp();
  ASSERT_TRUE(SplitAndWait());
  EXPECT_TRUE(Exists(dir + "abcdef.002"));
  EXPECT_TRUE(Exists(dir + "abcdef_.exe"));
}

// ---------------------------------------------------------------------------------------------
// Whole splits

TEST_F(MainFormTest, SplitWritesPartsAndJoinerPackageWithProgressToDone) {
  const std::string data = RandomBytes(300 * KiB + 17, 10);
  WriteBytes(data_ + "movie.avi", data);
  const std::string out = root_ + "out\\";
  CreateDirectoryA(out.c_str(), nullptr);
  Start();
  ChooseFile(data_ + "movie.avi");
  ChooseFolder(out);
  StepUp();
  ASSERT_EQ(form_->Edit_SizeFiles.Text(), "128");
  ASSERT_EQ(form_->Edit_NumParts.Text(), "3");

  std::vector<int> positions;
  form_->ProgressBar1.OnMessage = [&](UINT msg, WPARAM w, LPARAM, LRESULT&) {
    if (msg == PBM_SETPOS) positions.push_back(static_cast<int>(w));
    return false;
  };
  rec_.Clear();
  ASSERT_TRUE(SplitAndWait());
  EXPECT_EQ(positions, (std::vector<int>{42, 85, 100}));
  EXPECT_EQ(form_->ProgressBar1.Position(), 100);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Done !!"});
  EXPECT_EQ(form_->ClientHeight(), 164);

  EXPECT_EQ(ReadOrEmpty(out + "movie.000"), data.substr(0, 128 * KiB));
  EXPECT_EQ(ReadOrEmpty(out + "movie.001"), data.substr(128 * KiB, 128 * KiB));
  EXPECT_EQ(ReadOrEmpty(out + "movie.002"), data.substr(256 * KiB));
  EXPECT_FALSE(Exists(out + "movie.003"));
  EXPECT_FALSE(Exists(out + "movie.bat"));

  // The package: the running program's joiner stub, the part list and the trailer.
  const std::string package = ReadOrEmpty(out + "movie_.exe");
  ASSERT_GT(package.size(), pkg::kTrailerSize);
  const pkg::Trailer trailer = pkg::DecodeTrailer(
      reinterpret_cast<const pkg::u8*>(package.data() + package.size() - pkg::kTrailerSize));
  ASSERT_GT(trailer.listOffset, 0);
  EXPECT_EQ(package.substr(0, 2), "MZ");
  EXPECT_EQ(
      package.substr(trailer.listOffset, package.size() - pkg::kTrailerSize - trailer.listOffset),
      "movie.avi|movie.000|movie.001|movie.002|");
}

TEST_F(MainFormTest, SplitWithBatchOptionWritesTheScriptInstead) {
  WriteBytes(data_ + "movie.avi", RandomBytes(300 * KiB, 11));
  Start();
  ChooseFile(data_ + "movie.avi");
  form_->CheckBox_dosbatch.SetChecked(true);
  StepUp();
  ASSERT_TRUE(SplitAndWait());
  EXPECT_EQ(Messages(), std::vector<std::string>{"Done !!"});
  EXPECT_EQ(ReadOrEmpty(data_ + "movie.bat"),
            "Copy /b \"movie.000\"+\"movie.001\"+\"movie.002\" \"movie.avi\"\r\n");
  EXPECT_FALSE(Exists(data_ + "movie_.exe"));
}

TEST_F(MainFormTest, FileThatGrewSinceChosenIsSplitWhole) {
  WriteBytes(data_ + "log.txt", RandomBytes(300 * KiB, 12));
  Start();
  ChooseFile(data_ + "log.txt");
  StepUp();
  ASSERT_EQ(form_->Edit_NumParts.Text(), "3");
  const std::string grown = RandomBytes(500 * KiB, 13);
  WriteBytes(data_ + "log.txt", grown);
  ASSERT_TRUE(SplitAndWait());
  EXPECT_EQ(form_->Edit_OldSize.Text(), "500");
  EXPECT_EQ(form_->Edit_NumParts.Text(), "4");
  EXPECT_EQ(ReadOrEmpty(data_ + "log.003"), grown.substr(384 * KiB));
  const std::string package = ReadOrEmpty(data_ + "log_.exe");
  EXPECT_NE(package.find("log.txt|log.000|log.001|log.002|log.003|"), std::string::npos);
}

// Write seam: lets `budget` bytes through, then fails as a full disk does.
std::atomic<int64_t> g_diskLeft{0};

BOOL WINAPI FullDiskWrite(HANDLE h, LPCVOID p, DWORD n, LPDWORD done, LPOVERLAPPED o) {
  if (g_diskLeft < static_cast<int64_t>(n)) {
    if (done) *done = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  g_diskLeft -= n;
  return ::WriteFile(h, p, n, done, o);
}

TEST_F(MainFormTest, OldReassemblersAreDeletedButNeverTheFileToSplit) {
  // A source named *.bat split with the executable method beside itself: the old package goes,
  // the source (which has the batch script's name) stays.
  const std::string data = RandomBytes(300 * KiB, 14);
  WriteBytes(data_ + "run.bat", data);
  // The package of an earlier split of this file.
  WriteEarlierPackage(data_ + "run.bat", data_, 3);
  Start();
  ChooseFile(data_ + "run.bat");
  StepUp();
  // The job fails at once (a full disk), so nothing new is written.
  g_diskLeft = 0;
  engine::SetWriteFileSeam(FullDiskWrite);
  const bool ended = SplitAndWait();
  engine::SetWriteFileSeam(nullptr);
  ASSERT_TRUE(ended);
  EXPECT_EQ(NamesIn(data_), std::vector<std::string>{"run.bat"});
  EXPECT_EQ(ReadOrEmpty(data_ + "run.bat"), data);
}

TEST_F(MainFormTest, OldReassemblerThatCannotBeDeletedStopsTheSplitBeforeAnyPart) {
  WriteBytes(data_ + "movie.avi", RandomBytes(300 * KiB, 26));
  // The package of an earlier split of this file.
  WriteEarlierPackage(data_ + "movie.avi", data_, 3);
  const std::string oldPackage = ReadOrEmpty(data_ + "movie_.exe");
  // Another program holds the old package open without letting it be deleted.
  HANDLE held = CreateFileA((data_ + "movie_.exe").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Start();
  ChooseFile(data_ + "movie.avi");
  StepUp();
  rec_.Clear();
  try {
    form_->Button_VelkanClick(&form_->Button_Velkan);
  } catch (...) {
    Application.HandleException(std::current_exception());
  }
  Pump();
  CloseHandle(held);
  const std::vector<std::string> errors = Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(data_ + "movie_.exe"), std::string::npos) << errors[0];
  EXPECT_FALSE(form_->JobRunning());
  EXPECT_FALSE(Exists(data_ + "movie.000"));
  EXPECT_EQ(ReadOrEmpty(data_ + "movie_.exe"), oldPackage);
  EXPECT_EQ(form_->ClientHeight(), 164);
  EXPECT_TRUE(form_->Button_Velkan.Enabled());
}

TEST_F(MainFormTest, FailedReSplitRemovesWhatItWroteAndWhatIsLeftOfTheOlderSet) {
  struct Case {
    const char* name;
    bool batch;
  } cases[] = {{"executable method", false}, {"batch method", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveTree(data_);
    CreateDirectoryA(data_.c_str(), nullptr);
    const std::string data = RandomBytes(300 * KiB, 15);
    WriteBytes(data_ + "movie.avi", data);
    Start();
    ChooseFile(data_ + "movie.avi");
    form_->CheckBox_dosbatch.SetChecked(c.batch);
    StepUp();
    ASSERT_TRUE(SplitAndWait());  // the earlier set: movie.000-002 and its re-assembler
    // Split again; the disk fills during part 1.
    rec_.Clear();
    g_diskLeft = 128 * KiB + 10 * KiB;
    engine::SetWriteFileSeam(FullDiskWrite);
    const bool ended = SplitAndWait();
    engine::SetWriteFileSeam(nullptr);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(rec_.Texts(TDialogRecorder::kMessageDlg).empty()) << "its own set was asked about";
    const std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    const std::string& m = messages[0];
    EXPECT_EQ(m.find("The split failed: Cannot write file \"" + data_ + "movie.001\""), 0u) << m;
    EXPECT_NE(m.find("\rRemoved: the part it had written (movie.000) and a part left of the older "
                     "set of this file (movie.002). No re-assembler was written !!"),
              std::string::npos)
        << m;
    EXPECT_EQ(NamesIn(data_), std::vector<std::string>{"movie.avi"});
    EXPECT_EQ(ReadOrEmpty(data_ + "movie.avi"), data);
    // The window is idle again.
    EXPECT_EQ(form_->ClientHeight(), 164);
    EXPECT_TRUE(form_->Button_Velkan.Enabled());
    EXPECT_TRUE(form_->menu1_open.Enabled());
    form_.reset();
  }
}

TEST_F(MainFormTest, DiskFullDuringASplitRemovesEveryPartAndSaysWhatWasRemoved) {
  const std::string data = RandomBytes(300 * KiB, 32);
  WriteBytes(data_ + "movie.avi", data);
  Start();
  ChooseFile(data_ + "movie.avi");
  StepUp();  // 3 parts of 128 KiB
  rec_.Clear();
  g_diskLeft = 128 * KiB + 60 * KiB;  // part 1 is cut short
  engine::SetWriteFileSeam(FullDiskWrite);
  const bool ended = SplitAndWait();
  engine::SetWriteFileSeam(nullptr);
  ASSERT_TRUE(ended);
  EXPECT_EQ(NamesIn(data_), std::vector<std::string>{"movie.avi"}) << "a part was left";
  const std::vector<std::string> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("Removed: the part it had written (movie.000)."), std::string::npos)
      << messages[0];
  EXPECT_NE(messages[0].find(data_ + "movie.001"), std::string::npos) << messages[0];
  EXPECT_EQ(form_->ClientHeight(), 164);
  EXPECT_TRUE(form_->Button_Velkan.Enabled());
}

TEST_F(MainFormTest, ReassemblerWriteErrorRemovesThePartsAndTheWindowLeavesBusyState) {
  WriteBytes(data_ + "movie.avi", RandomBytes(300 * KiB, 16));
  Start();
  ChooseFile(data_ + "movie.avi");
  StepUp();
  rec_.Clear();
  // The disk fills once the parts are written: the package cannot be.
  g_diskLeft = 300 * KiB;
  engine::SetWriteFileSeam(FullDiskWrite);
  const bool ended = SplitAndWait();
  engine::SetWriteFileSeam(nullptr);
  ASSERT_TRUE(ended);
  const std::vector<std::string> messages = Messages();
  ASSERT_EQ(messages.size(), 1u) << "no \"Done !!\"";
  EXPECT_EQ(messages[0].find("The split failed: Cannot write file \"" + data_ + "movie_.exe\""),
            0u)
      << messages[0];
  EXPECT_NE(messages[0].find("Removed: 3 parts it had written (movie.000, movie.001, movie.002)."),
            std::string::npos)
      << messages[0];
  EXPECT_EQ(NamesIn(data_), std::vector<std::string>{"movie.avi"});
  EXPECT_EQ(form_->ClientHeight(), 164);
  for (auto& [name, control] : BusyList(*form_)) EXPECT_TRUE(control->Enabled()) << name;
}

// ---------------------------------------------------------------------------------------------
// The checksum file name.sfv

// The checksum file Velkan writes for `source` split into `parts` (from their bytes on disk).
std::string ExpectedSfv(const std::string& source, const std::string& folder, int parts) {
  TSfvOriginal original;
  original.name = ExtractFileName(source);
  original.size = static_cast<int64_t>(ReadOrEmpty(source).size());
  original.dosDate = engine::ReadDosDateTime(source);
  std::vector<uint32_t> crcs;
  for (int i = 0; i < parts; ++i) {
    const std::string part = ReadOrEmpty(folder + PartName(original.name, i));
    crcs.push_back(Crc32Update(0, part.data(), part.size()));
  }
  return BuildChecksumFile(original, crcs);
}

TEST_F(MainFormTest, ChecksumFileIsWrittenByDefaultReplacedWhenOwnAndItsPreferenceRemembered) {
  WritePrivateProfileStringA("Preferences", "ChecksumFile", nullptr, ini_.c_str());  // default
  WriteBytes(data_ + "movie.avi", RandomBytes(300 * KiB, 40));
  Start();
  EXPECT_TRUE(form_->CheckBox_checksum.Checked());
  EXPECT_EQ(form_->CheckBox_checksum.Caption(), "Write a checksum file (.sfv)");
  ChooseFile(data_ + "movie.avi");
  StepUp();
  rec_.Clear();
  ASSERT_TRUE(SplitAndWait());
  EXPECT_EQ(Messages(), std::vector<std::string>{"Done !!"});
  EXPECT_EQ(NamesIn(data_), (std::vector<std::string>{"movie.000", "movie.001", "movie.002",
                                                   "movie.avi", "movie.sfv", "movie_.exe"}));
  EXPECT_EQ(ReadOrEmpty(data_ + "movie.sfv"), ExpectedSfv(data_ + "movie.avi", data_, 3));

  // Split again: this file's own checksum file is replaced without a question.
  rec_.Clear();
  ASSERT_TRUE(SplitAndWait());
  EXPECT_EQ(Messages(), std::vector<std::string>{"Done !!"});
  EXPECT_TRUE(rec_.Texts(TDialogRecorder::kMessageDlg).empty());

  // A list the user edited is the user's: asked about, and kept after "No".
  const std::string edited = ReadOrEmpty(data_ + "movie.sfv") + "; checked on Monday\r\n";
  WriteBytes(data_ + "movie.sfv", edited);
  rec_.Clear();
  rec_.dlgAnswers.push_back(mrNo);
  form_->Button_VelkanClick(&form_->Button_Velkan);
  Pump();
  const std::vector<std::string> asked = rec_.Texts(TDialogRecorder::kMessageDlg);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "This file is already in the save folder and will be replaced: movie.sfv. "
                      "Replace it ?");
  EXPECT_FALSE(form_->JobRunning());
  EXPECT_EQ(ReadOrEmpty(data_ + "movie.sfv"), edited);

  // Turned off in the preferences: remembered, and the next split writes none (the user's
  // list stays as it is).
  form_->Button_PrefsClick(&form_->Button_Prefs);
  form_->CheckBox_checksum.SetChecked(false);
  form_->Button_optionClick(&form_->Button_option_ok);
  EXPECT_EQ(IniValue(ini_, "Preferences", "ChecksumFile"), "0");
  rec_.Clear();
  ASSERT_TRUE(SplitAndWait());
  EXPECT_EQ(Messages(), std::vector<std::string>{"Done !!"});
  EXPECT_EQ(ReadOrEmpty(data_ + "movie.sfv"), edited);
  Restart();
  EXPECT_FALSE(form_->CheckBox_checksum.Checked());
}

TEST_F(MainFormTest, ChecksumFileThatCannotBeWrittenTakesTheSetWithIt) {
  WritePrivateProfileStringA("Preferences", "ChecksumFile", "1", ini_.c_str());
  WriteBytes(data_ + "movie.avi", RandomBytes(300 * KiB, 41));
  Start();
  ChooseFile(data_ + "movie.avi");
  StepUp();
  ASSERT_TRUE(SplitAndWait());
  const int64_t packageSize = static_cast<int64_t>(ReadOrEmpty(data_ + "movie_.exe").size());
  ASSERT_GT(packageSize, 0);
  // Again, with a disk that fills once the parts and the package are written.
  rec_.Clear();
  g_diskLeft = 300 * KiB + packageSize;
  engine::SetWriteFileSeam(FullDiskWrite);
  const bool ended = SplitAndWait();
  engine::SetWriteFileSeam(nullptr);
  ASSERT_TRUE(ended);
  const std::vector<std::string> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].find("The split failed: Cannot write file \"" + data_ + "movie.sfv\""), 0u)
      << messages[0];
  EXPECT_EQ(NamesIn(data_), std::vector<std::string>{"movie.avi"});
}

// ---------------------------------------------------------------------------------------------
// Safe split: files that Velkan did not write are replaced only after a yes

// The files of a folder with their contents.
std::map<std::string, std::string> Contents(const std::string& dir) {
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
    Call c;
    c.kind = kMessageDlg;
    c.text = text;
    c.type = type;
    c.buttons = buttons;
    c.defaultButton = defaultButton;
    calls.push_back(c);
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
std::string RebuildWithPackage(const std::string& from, const std::string& package,
                               const std::vector<std::string>& parts, const std::string& name,
                               const std::string& into) {
  CreateDirectoryW(WinPath(into).c_str(), nullptr);
  for (const std::string& f : parts)
    CopyFileW(WinPath(from + f).c_str(), WinPath(into + f).c_str(), FALSE);
  CopyFileW(WinPath(from + package).c_str(), WinPath(into + package).c_str(), FALSE);
  const joiner_test::JoinRun run = joiner_test::RunJoiner(into + package, into);
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_FALSE(run.timedOut);
  return run.exitCode == 0 ? ReadOrEmpty(into + name) : std::string();
}

TEST_F(MainFormTest, UsersVolumesNamedLikeThePartsAreReplacedOnlyAfterYes) {
  struct Case {
    const char* press;
    bool replaced;
  } cases[] = {{"&No", false}, {"&Yes", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.press);
    RemoveTree(data_);
    CreateDirectoryA(data_.c_str(), nullptr);
    // A user's archive in three volumes; the last one is chosen and split at 128 Kb: its parts
    // vol.7z.000-002 take the names of the first two volumes.
    const std::string source = RandomBytes(300 * KiB, 40);
    WriteBytes(data_ + "vol.7z.001", RandomBytes(200 * KiB, 41));
    WriteBytes(data_ + "vol.7z.002", RandomBytes(200 * KiB, 42));
    WriteBytes(data_ + "vol.7z.003", source);
    const auto before = Contents(data_);
    Start();
    ChooseFile(data_ + "vol.7z.003");
    StepUp();
    ASSERT_EQ(form_->Edit_NumParts.Text(), "3");

    RealQuestion dialogs;
    QuestionClicker clicker(c.press);
    ASSERT_TRUE(SplitAndWait());
    ASSERT_TRUE(clicker.Finish());
    ASSERT_TRUE(clicker.found) << "no question box";
    EXPECT_TRUE(clicker.closedByClick) << "the click did not answer the box";
    EXPECT_EQ(clicker.text,
              "These files are already in the save folder and will be replaced: vol.7z.001, "
              "vol.7z.002. Replace them ?");
    EXPECT_EQ(clicker.buttons, (std::vector<std::string>{"&Yes", "&No"}));
    EXPECT_EQ(clicker.defaultButton, "&No");
    EXPECT_EQ(clicker.focused, "&No");
    EXPECT_EQ(form_->ClientHeight(), 164);
    EXPECT_TRUE(form_->Button_Velkan.Enabled());
    if (!c.replaced) {
      EXPECT_TRUE(dialogs.Texts(TDialogRecorder::kMessage).empty()) << "no \"Done !!\"";
      EXPECT_EQ(Contents(data_), before) << "nothing written, nothing replaced";
    } else {
      EXPECT_EQ(dialogs.Texts(TDialogRecorder::kMessage), std::vector<std::string>{"Done !!"});
      EXPECT_EQ(ReadOrEmpty(data_ + "vol.7z.001"), source.substr(128 * KiB, 128 * KiB));
      const std::string rebuilt =
          RebuildWithPackage(data_, "vol.7z_.exe", {"vol.7z.000", "vol.7z.001", "vol.7z.002"},
                             "vol.7z.003", root_ + "rebuilt\\");
      EXPECT_TRUE(rebuilt == source) << "the package does not rebuild the file";
    }
    form_.reset();
  }
}

TEST_F(MainFormTest, UsersBuildBatIsLeftAloneByTheProgramMethodAndAskedAboutByTheBatch) {
  struct Case {
    const char* name;
    bool batch;
    const char* press;  // nullptr: no question expected
    bool split;
  } cases[] = {
      {"program method: no question, build.bat untouched", false, nullptr, true},
      {"batch method, No", true, "&No", false},
      {"batch method, Yes", true, "&Yes", true},
  };
  const std::string users = "@echo off\r\ng++ -O2 -o build.exe build.cpp\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveTree(data_);
    CreateDirectoryA(data_.c_str(), nullptr);
    WriteBytes(data_ + "build.cpp", RandomBytes(300 * KiB, 43));
    WriteBytes(data_ + "build.bat", users);
    const auto before = Contents(data_);
    Start();
    ChooseFile(data_ + "build.cpp");
    form_->CheckBox_dosbatch.SetChecked(c.batch);
    StepUp();
    RealQuestion dialogs;
    std::unique_ptr<QuestionClicker> clicker;
    if (c.press) clicker = std::make_unique<QuestionClicker>(c.press);
    ASSERT_TRUE(SplitAndWait());
    if (clicker) {
      ASSERT_TRUE(clicker->Finish());
      ASSERT_TRUE(clicker->found);
      EXPECT_TRUE(clicker->closedByClick);
      EXPECT_EQ(clicker->text,
                "This file is already in the save folder and will be replaced: build.bat. "
                "Replace it ?");
      EXPECT_EQ(clicker->focused, "&No");
    } else {
      EXPECT_TRUE(dialogs.Texts(TDialogRecorder::kMessageDlg).empty());
    }
    if (!c.split) {
      EXPECT_EQ(Contents(data_), before);
    } else {
      EXPECT_EQ(dialogs.Texts(TDialogRecorder::kMessage), std::vector<std::string>{"Done !!"});
      EXPECT_TRUE(Exists(data_ + "build.002"));
      EXPECT_EQ(
          ReadOrEmpty(data_ + "build.bat"),
          c.batch ? "Copy /b \"build.000\"+\"build.001\"+\"build.002\" \"build.cpp\"\r\n" : users);
      EXPECT_EQ(Exists(data_ + "build_.exe"), !c.batch);
    }
    form_.reset();
  }
}

TEST_F(MainFormTest, SameFileSplitTwiceIntoTheSameFolderAsksNothingAndTheSecondSetRebuilds) {
  // The second split makes fewer, larger parts: the first set's surplus goes too.
  struct Case {
    const char* name;
    bool firstBatch, secondBatch;
  } cases[] = {
      {"package, then package", false, false},
      {"script, then script", true, true},
      {"script, then package", true, false},
      {"package, then script", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveTree(data_);
    RemoveTree(root_ + "rebuilt\\");
    CreateDirectoryA(data_.c_str(), nullptr);
    const std::string second = RandomBytes(500 * KiB, 44);
    WriteBytes(data_ + "movie.avi", second);
    Start();
    ChooseFile(data_ + "movie.avi");
    form_->CheckBox_dosbatch.SetChecked(c.firstBatch);
    StepUp();  // 4 parts of 128 KiB
    ASSERT_TRUE(SplitAndWait());
    ASSERT_TRUE(Exists(data_ + "movie.003"));
    StepUp(2);  // 2 parts of 384 KiB
    form_->CheckBox_dosbatch.SetChecked(c.secondBatch);
    rec_.Clear();
    ASSERT_TRUE(SplitAndWait());
    EXPECT_TRUE(rec_.Texts(TDialogRecorder::kMessageDlg).empty()) << "no question";
    EXPECT_EQ(Messages(), std::vector<std::string>{"Done !!"});
    const std::vector<std::string> parts = {"movie.000", "movie.001"};
    std::vector<std::string> expected = parts;
    expected.push_back("movie.avi");
    expected.push_back(c.secondBatch ? "movie.bat" : "movie_.exe");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(NamesIn(data_), expected) << "the first method's re-assembler is gone";
    if (c.secondBatch) {
      EXPECT_EQ(
          ReadOrEmpty(data_ + "movie.bat"),
          "Copy /b \"movie.000\"+\"movie.001\" \"movie.avi\"\r\n");
    } else {
      const std::string rebuilt =
          RebuildWithPackage(data_, "movie_.exe", parts, "movie.avi", root_ + "rebuilt\\");
      EXPECT_TRUE(rebuilt == second) << "the second set does not rebuild the file";
    }
    form_.reset();
  }
}

TEST_F(MainFormTest, SourceNamedLikeOneOfItsOwnPartsIsRefusedWithNothingChanged) {
  // An earlier set x.000-x.002 + x_.exe of x.bin; then its part x.001 is chosen and split in
  // two, which would write x.000 and x.001 (itself).
  WriteBytes(data_ + "x.bin", RandomBytes(300 * KiB, 46));
  Start();
  ChooseFile(data_ + "x.bin");
  StepUp();
  ASSERT_TRUE(SplitAndWait());
  ASSERT_TRUE(Exists(data_ + "x_.exe"));
  ChooseFile(data_ + "x.001");
  form_->Edit_customsize.SetText("64");
  form_->Button_sizeClick(&form_->Button_size_ok);
  ASSERT_EQ(form_->Edit_NumParts.Text(), "2");
  const auto before = Contents(data_);
  rec_.Clear();
  form_->Button_VelkanClick(&form_->Button_Velkan);
  Pump();
  EXPECT_FALSE(form_->JobRunning());
  ASSERT_EQ(rec_.calls.size(), 1u);
  EXPECT_EQ(rec_.calls[0].kind, TDialogRecorder::kMessage);
  EXPECT_EQ(rec_.calls[0].text,
            "The file to split has the name of one of its own parts (x.001): rename it, or save "
            "the parts to another folder !!");
  EXPECT_EQ(Contents(data_), before);
  EXPECT_EQ(form_->ClientHeight(), 164);
  EXPECT_TRUE(form_->Button_Velkan.Enabled());
}

TEST_F(MainFormTest, SaveFolderWithoutItsFinalDelimiterInTheSettingsStillHoldsTheParts) {
  const std::string out = root_ + "out";
  CreateDirectoryA(out.c_str(), nullptr);
  WritePrivateProfileStringA("Preferences", "SaveLastPath", "1", ini_.c_str());
  WritePrivateProfileStringA("Directories", "SavePath", out.c_str(), ini_.c_str());
  WriteBytes(data_ + "x.bin", RandomBytes(300 * KiB, 47));
  Start();
  EXPECT_EQ(form_->SaveFolder(), out + "\\");
  EXPECT_EQ(form_->Edit_SavePath.Text(), ShortenPath(out + "\\"));
  ChooseFile(data_ + "x.bin");
  StepUp();
  ASSERT_TRUE(SplitAndWait());
  EXPECT_EQ(Messages(), std::vector<std::string>{"Done !!"});
  EXPECT_EQ(NamesIn(out + "\\"), (std::vector<std::string>{"x.000", "x.001", "x.002", "x_.exe"}));
  EXPECT_FALSE(Exists(root_ + "outx.000"));
  EXPECT_FALSE(Exists(root_ + "outx_.exe"));
}

// ---------------------------------------------------------------------------------------------
// Busy state

TEST_F(MainFormTest, WhileAJobRunsNothingCanChangeItsInputsOrStartAnother) {
  const std::string data = RandomBytes(1024 * KiB, 17);
  WriteBytes(data_ + "big.bin", data);
  WriteBytes(data_ + "other.bin", RandomBytes(10 * KiB, 18));
  Start();
  ChooseFile(data_ + "big.bin");
  StepUp();  // 8 parts
  rec_.Clear();
  form_->Button_VelkanClick(&form_->Button_Velkan);
  // The job waits in its first progress hand-off until messages are pumped.
  ASSERT_TRUE(form_->JobRunning());
  EXPECT_EQ(form_->ClientHeight(), 194);
  EXPECT_EQ(form_->Cursor(), crHourGlass);
  for (auto& [name, control] : BusyList(*form_)) EXPECT_FALSE(control->Enabled()) << name;
  EXPECT_FALSE(form_->menu1_open.Enabled());
  EXPECT_FALSE(form_->menu1_savepath.Enabled());
  EXPECT_FALSE(form_->menu1_prefs.Enabled());
  EXPECT_TRUE(form_->menu1_about.Enabled());
  EXPECT_TRUE(form_->menu1_exit.Enabled());
  EXPECT_TRUE(form_->Button_About.Enabled());
  EXPECT_TRUE(form_->SpeedButton1.Enabled());
  EXPECT_TRUE(form_->SpeedButton2.Enabled());

  // The context menu's guarded entries do nothing; a second split is not started; closing a
  // panel does not enable the busy list; a dropped file is refused.
  form_->menu1_open.Click();
  form_->menu1_savepath.Click();
  form_->menu1_prefs.Click();
  form_->Button_VelkanClick(&form_->Button_Velkan);
  form_->Button_sizeClick(&form_->Button_size_cancel);
  form_->Button_optionClick(&form_->Button_option_cancel);
  EXPECT_FALSE(form_->Button_Velkan.Enabled());
  form_->FormDropFiles(form_.get(), {data_ + "other.bin"});
  EXPECT_EQ(rec_.Texts(TDialogRecorder::kOpenDialog).size(), 0u);
  EXPECT_FALSE(form_->PanelShown(form_->Panel_option));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(form_->SourcePath(), data_ + "big.bin");

  ASSERT_TRUE(PumpUntil([this] { return !form_->JobRunning(); }));
  EXPECT_EQ(Messages().back(), "Done !!");
  EXPECT_EQ(ReadOrEmpty(data_ + "big.007"), data.substr(7 * 128 * KiB));
  EXPECT_FALSE(Exists(data_ + "big.008"));
  EXPECT_EQ(form_->ClientHeight(), 164);
  EXPECT_EQ(form_->Cursor(), crDefault);
  for (auto& [name, control] : BusyList(*form_)) EXPECT_TRUE(control->Enabled()) << name;
  EXPECT_TRUE(form_->menu1_open.Enabled());
  EXPECT_TRUE(form_->menu1_savepath.Enabled());
  EXPECT_TRUE(form_->menu1_prefs.Enabled());
}

// Write seam for a split that is still running when the window closes: lets `budget` bytes
// through at full speed, then says so and slows every write down.
std::atomic<int64_t> g_slowAfter{0};
std::atomic<bool> g_slowed{false};
std::atomic<int> g_slowMs{20};  // each slow write's delay

BOOL WINAPI SlowWrite(HANDLE h, LPCVOID p, DWORD n, LPDWORD done, LPOVERLAPPED o) {
  if ((g_slowAfter -= n) <= 0) {
    g_slowed = true;
    Sleep(g_slowMs);
  }
  return ::WriteFile(h, p, n, done, o);
}

TEST_F(MainFormTest, UnitArrowHeldDownKeepsTheSizesRight) {
  WriteBytes(data_ + "a.bin", RandomBytes(3000 * KiB, 31));
  Start();
  ChooseFile(data_ + "a.bin");
  StepUp(4);  // 512 Kb
  // Changes of the unit bar without a focus entry between them, as auto-repeat sends them.
  form_->ScrollBar2Enter(&form_->ScrollBar2);
  form_->ScrollBar2.SetPosition(3);
  form_->ScrollBar2.SetPosition(4);
  form_->ScrollBar2.SetPosition(3);
  EXPECT_EQ(form_->Edit_Units.Text(), "Mb");
  EXPECT_EQ(form_->Edit_OldSize.Text(), "2.93");
  EXPECT_EQ(form_->Edit_SizeFiles.Text(), "0.5");
  EXPECT_EQ(form_->SizeModel().JobSizes().total, 3000 * KiB);
  EXPECT_EQ(form_->SizeModel().JobSizes().part, 512 * KiB);
}

// ---------------------------------------------------------------------------------------------
// Drag and drop

TEST_F(MainFormTest, DroppedFileIsTakenAsIfChosenAndBadDropsAreRefused) {
  WriteBytes(data_ + "a.bin", RandomBytes(300 * KiB, 19));
  WriteBytes(data_ + "b.bin", RandomBytes(200 * KiB, 20));
  struct Case {
    const char* name;
    std::vector<std::string> files;
    bool panelOpen;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"two files", {data_ + "a.bin", data_ + "b.bin"}, false, false},
      {"a folder", {root_ + "data"}, false, false},
      {"a file while a panel is open", {data_ + "a.bin"}, true, false},
      {"one file", {data_ + "a.bin"}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    if (c.panelOpen) form_->Button_PrefsClick(nullptr);
    rec_.Clear();
    form_->FormDropFiles(form_.get(), c.files);
    if (c.accepted) {
      EXPECT_TRUE(Messages().empty());
      EXPECT_EQ(form_->SourcePath(), data_ + "a.bin");
      EXPECT_EQ(form_->Edit_SourceFile.Text(), data_ + "a.bin");
      EXPECT_EQ(form_->Edit_OldSize.Text(), "300");
      EXPECT_TRUE(form_->ScrollBar1.Enabled());
      EXPECT_EQ(IniValue(ini_, "Directories", "OpenPath"), data_);
    } else {
      ASSERT_EQ(Messages().size(), 1u);
      EXPECT_EQ(Messages()[0].substr(Messages()[0].size() - 3), " !!");
      EXPECT_EQ(form_->SourcePath(), "");
      EXPECT_EQ(form_->Edit_SourceFile.Text(), "");
    }
    form_.reset();
  }
}

TEST_F(MainFormTest, FileDroppedFromTheShellArrivesThroughTheWindow) {
  WriteBytes(data_ + "a.bin", RandomBytes(300 * KiB, 25));
  Start();
  // What the shell sends: WM_DROPFILES with a DROPFILES block holding the path list.
  const std::string path = data_ + "a.bin";
  HGLOBAL mem = GlobalAlloc(GHND, sizeof(DROPFILES) + path.size() + 2);
  ASSERT_NE(mem, nullptr);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(mem));
  drop->pFiles = sizeof(DROPFILES);
  memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), path.c_str(), path.size() + 1);
  GlobalUnlock(mem);
  PostMessageA(form_->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(mem), 0);
  ASSERT_TRUE(PumpUntil([this] { return !form_->SourcePath().empty(); }, 5000));
  EXPECT_EQ(form_->SourcePath(), path);
  EXPECT_EQ(form_->Edit_OldSize.Text(), "300");
}

// ---------------------------------------------------------------------------------------------
// Command line: what Windows passes for a file dropped on the program's icon, "Open with" or
// Send To. The file is taken as a drop is, with the same messages for what a drop refuses.

std::wstring Wide(const std::string& s) {
  return std::wstring(s.begin(), s.end());  // the tests' paths are ASCII
}

TEST_F(MainFormTest, CommandLineFileIsTakenAsADroppedOneIs) {
  WriteBytes(data_ + "movie one.bin", RandomBytes(300 * KiB, 26));
  WriteBytes(data_ + "b.bin", RandomBytes(200 * KiB, 27));
  const std::string movie = data_ + "movie one.bin";
  struct Case {
    const char* name;
    std::wstring arguments;          // after the program's name
    std::vector<std::string> files;  // the same as a drop
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"a quoted path with a space", L"\"" + Wide(movie) + L"\"", {movie}, true},
      {"a folder", L"\"" + Wide(root_ + "data") + L"\"", {root_ + "data"}, false},
      {"a missing file", L"\"" + Wide(data_ + "gone.bin") + L"\"", {data_ + "gone.bin"}, false},
      {"two files",
       L"\"" + Wide(movie) + L"\" " + Wide(data_ + "b.bin"),
       {movie, data_ + "b.bin"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> files =
        CommandLineFiles((L"\"C:\\Program Files\\Velkan.exe\" " + c.arguments).c_str());
    EXPECT_EQ(files, c.files);

    Start();
    rec_.Clear();
    form_->FormDropFiles(form_.get(), c.files);
    const std::vector<std::string> dropMessages = Messages();
    form_.reset();

    Start();
    rec_.Clear();
    form_->OpenCommandLineFiles(files);
    EXPECT_EQ(Messages(), dropMessages);
    if (c.accepted) {
      EXPECT_TRUE(Messages().empty());
      EXPECT_EQ(form_->SourcePath(), movie);
      EXPECT_EQ(form_->Edit_SourceFile.Text(), ShortenPath(movie));
      EXPECT_EQ(form_->Edit_OldSize.Text(), "300");
      EXPECT_TRUE(form_->ScrollBar1.Enabled());
      EXPECT_TRUE(form_->Button_Fixed.Enabled());
      EXPECT_EQ(IniValue(ini_, "Directories", "OpenPath"), data_);
    } else {
      EXPECT_EQ(Messages().size(), 1u);
      EXPECT_EQ(form_->SourcePath(), "");
      EXPECT_EQ(form_->Edit_SourceFile.Text(), "");
    }
    form_.reset();
  }
}

TEST_F(MainFormTest, CommandLineWithoutFileOrWithARelativeOne) {
  WriteBytes(data_ + "a.bin", RandomBytes(200 * KiB, 28));
  EXPECT_TRUE(CommandLineFiles(L"Velkan.exe").empty());
  EXPECT_TRUE(CommandLineFiles(L"\"C:\\My Programs\\Velkan.exe\"  ").empty());
  Start();
  rec_.Clear();
  form_->OpenCommandLineFiles(CommandLineFiles(L"Velkan.exe"));
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(form_->SourcePath(), "");
  form_.reset();

  // A name relative to the current folder (typed in a console) becomes a full path.
  char previous[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, previous);
  SetCurrentDirectoryA(data_.c_str());
  const std::vector<std::string> files = CommandLineFiles(L"Velkan.exe a.bin");
  SetCurrentDirectoryA(previous);
  EXPECT_EQ(files, std::vector<std::string>{data_ + "a.bin"});
}

TEST_F(MainFormTest, CommandLineFileWaitsBehindTheWelcomePanel) {
  WriteBytes(data_ + "a.bin", RandomBytes(200 * KiB, 29));
  WritePrivateProfileStringA("Preferences", "Donated", "0", ini_.c_str());
  Start();
  ASSERT_TRUE(form_->PanelShown(form_->Panel_first));
  rec_.Clear();
  form_->OpenCommandLineFiles({data_ + "a.bin"});
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(form_->SourcePath(), data_ + "a.bin");
  EXPECT_TRUE(form_->PanelShown(form_->Panel_first));
  form_->SpeedButton3Click(&form_->SpeedButton3);
  EXPECT_EQ(form_->Edit_OldSize.Text(), "200");
}

// ---------------------------------------------------------------------------------------------
// Keyboard: Tab and Shift+Tab move the focus through the controls in reading order, an open
// panel keeps it, Enter and Space press the focused button, Escape closes a panel as its cancel
// does, Alt+F4 closes the window. Keys are posted as typed ones are queued.

void Key(TForm1& f, WORD key, bool shift = false) { keyinput::Press(f.Handle(), key, shift, Pump); }

// The name of the control that has the focus ("?" for another window, "" for none).
std::string FocusedName(TForm1& f) {
  const std::vector<std::pair<const char*, TControl*>> all = {
      {"Button_OpenFile", &f.Button_OpenFile},
      {"Button_SavePath", &f.Button_SavePath},
      {"ScrollBar2", &f.ScrollBar2},
      {"ScrollBar1", &f.ScrollBar1},
      {"Button_Fixed", &f.Button_Fixed},
      {"Button_Prefs", &f.Button_Prefs},
      {"Button_About", &f.Button_About},
      {"Button_Exit", &f.Button_Exit},
      {"Button_Velkan", &f.Button_Velkan},
      {"Edit_customsize", &f.Edit_customsize},
      {"ScrollBar3", &f.ScrollBar3},
      {"Button_size_ok", &f.Button_size_ok},
      {"Button_size_cancel", &f.Button_size_cancel},
      {"CheckBox_savepath", &f.CheckBox_savepath},
      {"CheckBox_sizeused", &f.CheckBox_sizeused},
      {"CheckBox_dosbatch", &f.CheckBox_dosbatch},
      {"CheckBox_checksum", &f.CheckBox_checksum},
      {"Button_option_ok", &f.Button_option_ok},
      {"Button_option_cancel", &f.Button_option_cancel},
      {"Label10", &f.Label10},
      {"SpeedButton4", &f.SpeedButton4},
      {"SpeedButton3", &f.SpeedButton3}};
  HWND focus = GetFocus();
  if (!focus) return "";
  for (const auto& c : all)
    if (c.second->Handle() == focus) return c.first;
  return "?";
}

// Tab from the first control of `order` goes round it twice; Shift+Tab goes back the same way.
void ExpectTabCycle(TForm1& f, const std::vector<std::string>& order) {
  ASSERT_FALSE(order.empty());
  ASSERT_EQ(FocusedName(f), order[0]);
  const size_t n = order.size();
  for (size_t i = 1; i <= 2 * n; ++i) {
    Key(f, VK_TAB);
    EXPECT_EQ(FocusedName(f), order[i % n]) << "Tab " << i;
  }
  for (size_t i = 1; i <= 2 * n; ++i) {
    Key(f, VK_TAB, true);
    EXPECT_EQ(FocusedName(f), order[(2 * n - i) % n]) << "Shift+Tab " << i;
  }
}

TEST_F(MainFormTest, TabAndShiftTabCycleThroughTheWindowsControls) {
  WriteBytes(data_ + "a.bin", RandomBytes(300 * KiB, 30));
  struct Case {
    const char* name;
    bool fileChosen;
    std::vector<std::string> order;  // from the Exit button, which has the focus at start
  };
  const std::vector<Case> cases = {
      {"no file: the step bar and the fixed sizes are disabled",
       false,
       {"Button_Exit", "Button_Velkan", "Button_OpenFile", "Button_SavePath", "ScrollBar2",
        "Button_Prefs", "Button_About"}},
      {"a file chosen",
       true,
       {"Button_Exit", "Button_Velkan", "Button_OpenFile", "Button_SavePath", "ScrollBar2",
        "ScrollBar1", "Button_Fixed", "Button_Prefs", "Button_About"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    if (c.fileChosen) ChooseFile(data_ + "a.bin");
    ExpectTabCycle(*form_, c.order);
    form_.reset();
  }
}

TEST_F(MainFormTest, OpenPanelKeepsTheFocusAndEscapeClosesItAsItsCancelDoes) {
  WriteBytes(data_ + "a.bin", RandomBytes(300 * KiB, 31));
  struct Case {
    const char* name;
    std::function<TPanel&(MainFormTest&)> open;
    std::vector<std::string> order;  // from the control that has the focus when it opens
    const char* focusAfter;          // where Escape leaves the focus
  };
  const std::vector<Case> cases = {
      {"custom size",
       [](MainFormTest& t) -> TPanel& {
         t.form_->menu2_customClick(&t.form_->menu2_custom);
         return t.form_->Panel_size;
       },
       {"Edit_customsize", "ScrollBar3", "Button_size_ok", "Button_size_cancel"},
       "Button_Fixed"},
      {"preferences",
       [](MainFormTest& t) -> TPanel& {
         t.form_->Button_PrefsClick(&t.form_->Button_Prefs);
         return t.form_->Panel_option;
       },
       {"CheckBox_savepath", "CheckBox_sizeused", "CheckBox_dosbatch", "CheckBox_checksum",
        "Button_option_ok", "Button_option_cancel"},
       "Button_Prefs"},
      {"welcome, shown at start",
       [](MainFormTest& t) -> TPanel& {
         t.form_.reset();
         WritePrivateProfileStringA("Preferences", "Donated", "0", t.ini_.c_str());
         t.Start();
         return t.form_->Panel_first;
       },
       {"SpeedButton3", "Label10", "SpeedButton4"},
       "Button_OpenFile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WritePrivateProfileStringA("Preferences", "Donated", "1", ini_.c_str());
    Start();
    ChooseFile(data_ + "a.bin");
    TPanel& panel = c.open(*this);
    const std::string partSize = form_->Edit_SizeFiles.Text();
    ASSERT_TRUE(form_->PanelShown(panel));
    ExpectTabCycle(*form_, c.order);

    // What the user changed in the panel is not applied by Escape, as by its cancel.
    form_->Edit_customsize.SetText("5000");
    Key(*form_, VK_ESCAPE);
    EXPECT_FALSE(form_->PanelShown(panel));
    EXPECT_EQ(FocusedName(*form_), c.focusAfter) << "back where the user was, not on Exit";
    EXPECT_TRUE(form_->Button_Velkan.Enabled()) << "the busy list is enabled again";
    EXPECT_EQ(form_->Edit_SizeFiles.Text(), partSize);
    EXPECT_EQ(IniValue(ini_, "Preferences", "OldBatchFile"), "<missing>");
    form_.reset();
  }
}

// The size and unit arrows from the keyboard: each press changes the value once and the focus
// stays, so the next press works and Enter quits nothing. A click still sends the focus to
// Exit, so that the next click on the unit arrows enters them afresh.
TEST_F(MainFormTest, ArrowKeysChangeTheSizesEachPressAndKeepTheFocus) {
  WriteBytes(data_ + "a.bin", RandomBytes(3000 * KiB, 40));
  struct Case {
    const char* name;
    const char* bar;
    WORD key;
    std::vector<std::string> partSizes;  // after each of two presses
    std::vector<std::string> units;
  };
  const std::vector<Case> cases = {
      {"step arrows up", "ScrollBar1", VK_UP, {"384", "512"}, {"Kb", "Kb"}},
      {"unit arrows down", "ScrollBar2", VK_DOWN, {"0.25", "0"}, {"Mb", "Gb"}},
      {"unit arrows up", "ScrollBar2", VK_UP, {"262144", "262144"}, {"b", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    ChooseFile(data_ + "a.bin");
    StepUp(2);  // 256 Kb
    while (FocusedName(*form_) != c.bar) Key(*form_, VK_TAB);
    for (size_t i = 0; i < 2; ++i) {
      Key(*form_, c.key);
      EXPECT_EQ(form_->Edit_SizeFiles.Text(), c.partSizes[i]) << "press " << i + 1;
      EXPECT_EQ(form_->Edit_Units.Text(), c.units[i]) << "press " << i + 1;
      EXPECT_EQ(FocusedName(*form_), c.bar) << "press " << i + 1;
    }
    EXPECT_EQ(form_->SizeModel().JobSizes().total, 3000 * KiB) << "converted from each unit";
    Key(*form_, VK_RETURN);
    Pump();
    EXPECT_TRUE(form_->Visible()) << "Enter on the arrows does not quit";
    form_.reset();
  }
}

TEST_F(MainFormTest, ArrowClickedWithTheMouseSendsTheFocusToExit) {
  WriteBytes(data_ + "a.bin", RandomBytes(3000 * KiB, 41));
  Start();
  ChooseFile(data_ + "a.bin");
  for (TScrollBar* bar : {&form_->ScrollBar1, &form_->ScrollBar2}) {
    bar->SetFocus();
    // What the bar sends its parent for a click on its upper arrow.
    SendMessageA(form_->Handle(), WM_VSCROLL, SB_LINEUP,
                 reinterpret_cast<LPARAM>(bar->Handle()));
    Pump();
    EXPECT_EQ(FocusedName(*form_), "Button_Exit");
  }
  EXPECT_EQ(form_->Edit_Units.Text(), "b");
}

// The custom-size field: Enter applies it, its text is selected when the panel opens again, so
// that typing replaces it; the focus goes back to the "!" button that opened the panel.
TEST_F(MainFormTest, CustomSizeFieldTakesEnterAndIsSelectedOnReopening) {
  WriteBytes(data_ + "a.bin", RandomBytes(3000 * KiB, 42));
  Start();
  ChooseFile(data_ + "a.bin");
  while (FocusedName(*form_) != "Button_Fixed") Key(*form_, VK_TAB);
  for (const std::string typed : {"1000", "500"}) {
    SCOPED_TRACE(typed);
    form_->menu2_customClick(&form_->menu2_custom);
    ASSERT_EQ(FocusedName(*form_), "Edit_customsize");
    for (char ch : typed) Key(*form_, static_cast<WORD>(ch));
    Key(*form_, VK_RETURN);
    EXPECT_FALSE(form_->PanelShown(form_->Panel_size));
    EXPECT_EQ(form_->Edit_SizeFiles.Text(), typed);
    EXPECT_EQ(form_->Edit_NumParts.Text(), typed == "1000" ? "3" : "6");
    EXPECT_EQ(FocusedName(*form_), "Button_Fixed");
  }
  EXPECT_TRUE(Errors().empty());
}

// After each way of closing a panel the focus is back on the control that opened it, or that had
// it before; a fixed size chosen from the keyboard leaves it on the "!" button.
TEST_F(MainFormTest, ClosingAPanelReturnsTheFocusWhereItWas) {
  WriteBytes(data_ + "a.bin", RandomBytes(3000 * KiB, 43));
  struct Case {
    const char* name;
    const char* focusBefore;
    std::function<void(TForm1&)> open;
    std::function<void(TForm1&)> close;
    const char* focusAfter;
  };
  const std::vector<Case> cases = {
      {"custom size, ok", "Button_Fixed",
       [](TForm1& f) {
         f.menu2_customClick(&f.menu2_custom);
         f.Edit_customsize.SetText("500");
       },
       [](TForm1& f) { f.Button_size_ok.Click(); }, "Button_Fixed"},
      {"custom size, cancel", "Button_Exit",
       [](TForm1& f) { f.menu2_customClick(&f.menu2_custom); },
       [](TForm1& f) { f.Button_size_cancel.Click(); }, "Button_Fixed"},
      {"preferences from its button, ok", "Button_Prefs",
       [](TForm1& f) { f.Button_Prefs.Click(); },
       [](TForm1& f) { f.Button_option_ok.Click(); }, "Button_Prefs"},
      {"preferences from the context menu, cancel", "ScrollBar2",
       [](TForm1& f) { f.menu1_prefs.Click(); },
       [](TForm1& f) { f.Button_option_cancel.Click(); }, "ScrollBar2"},
      {"preferences over the custom size, Escape", "Edit_customsize",
       [](TForm1& f) {
         f.menu2_customClick(&f.menu2_custom);
         f.menu1_prefs.Click();
       },
       [](TForm1& f) { Key(f, VK_ESCAPE); }, "Edit_customsize"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    ChooseFile(data_ + "a.bin");
    if (std::string(c.focusBefore) != "Edit_customsize") {
      while (FocusedName(*form_) != c.focusBefore) Key(*form_, VK_TAB);
    }
    c.open(*form_);
    Pump();
    c.close(*form_);
    Pump();
    EXPECT_EQ(FocusedName(*form_), c.focusAfter);
    form_.reset();
  }

  // "no, thanks" on the welcome panel shown at start: the first control, not Exit.
  WritePrivateProfileStringA("Preferences", "Donated", "0", ini_.c_str());
  Start();
  ASSERT_TRUE(form_->PanelShown(form_->Panel_first));
  Key(*form_, VK_RETURN);  // on "no, thanks"
  EXPECT_FALSE(form_->PanelShown(form_->Panel_first));
  EXPECT_EQ(FocusedName(*form_), "Button_OpenFile");
  form_.reset();

  // A fixed size chosen after the keyboard pressed "!".
  WritePrivateProfileStringA("Preferences", "Donated", "1", ini_.c_str());
  Start();
  ChooseFile(data_ + "a.bin");
  while (FocusedName(*form_) != "Button_Fixed") Key(*form_, VK_TAB);
  form_->menu2_650Mb.Click();
  EXPECT_EQ(form_->Edit_Units.Text(), "Mb");
  EXPECT_EQ(FocusedName(*form_), "Button_Fixed");
}

// Space on a focused check box ticks it (the system's own handling stays).
TEST_F(MainFormTest, SpaceTicksTheFocusedCheckBoxAndEscapeWritesNothing) {
  Start();
  form_->Button_PrefsClick(&form_->Button_Prefs);
  Key(*form_, VK_TAB);
  Key(*form_, VK_TAB);
  ASSERT_EQ(FocusedName(*form_), "CheckBox_dosbatch");
  Key(*form_, VK_SPACE);
  EXPECT_TRUE(form_->CheckBox_dosbatch.Checked());
  Key(*form_, VK_ESCAPE);
  EXPECT_EQ(IniValue(ini_, "Preferences", "OldBatchFile"), "<missing>");
}

TEST_F(MainFormTest, EnterOrSpacePressesTheFocusedButton) {
  Start();
  // Enter on "Split file ..." starts the split checks.
  Key(*form_, VK_TAB);
  ASSERT_EQ(FocusedName(*form_), "Button_Velkan");
  rec_.Clear();
  Key(*form_, VK_RETURN);
  EXPECT_EQ(Messages(), std::vector<std::string>{"File does not exists !!"});

  // Space on "prefs.." opens the preferences, Enter on its "ok" closes them and writes them.
  while (FocusedName(*form_) != "Button_Prefs") Key(*form_, VK_TAB);
  Key(*form_, VK_SPACE);
  ASSERT_TRUE(form_->PanelShown(form_->Panel_option));
  while (FocusedName(*form_) != "Button_option_ok") Key(*form_, VK_TAB);
  Key(*form_, VK_RETURN);
  EXPECT_FALSE(form_->PanelShown(form_->Panel_option));
  EXPECT_EQ(IniValue(ini_, "Preferences", "OldBatchFile"), "0");

  // A disabled button is passed over and presses nothing.
  form_->Button_Velkan.SetEnabled(false);
  for (int i = 0; i < 8; ++i) {
    Key(*form_, VK_TAB);
    EXPECT_NE(FocusedName(*form_), "Button_Velkan");
  }
}

// The pixels of a control as it paints itself now.
std::vector<DWORD> Pixels(TControl& c) {
  const int w = c.Width(), h = c.Height();
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(dc, bmp);
  SendMessageA(c.Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  SelectObject(dc, old);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  std::vector<DWORD> pixels(static_cast<size_t>(w) * h);
  GetDIBits(dc, bmp, 0, h, pixels.data(), &bi, DIB_RGB_COLORS);
  DeleteObject(bmp);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return pixels;
}

TEST_F(MainFormTest, FocusMarkShowsOnlyOnceTheKeyboardIsUsed) {
  Start();
  ASSERT_EQ(FocusedName(*form_), "Button_Exit");
  const std::vector<DWORD> focusedByProgram = Pixels(form_->Button_Exit);
  form_->Button_Velkan.SetFocus();
  const std::vector<DWORD> unfocused = Pixels(form_->Button_Exit);
  EXPECT_EQ(focusedByProgram, unfocused) << "no mark for mouse users";
  Key(*form_, VK_TAB, true);
  ASSERT_EQ(FocusedName(*form_), "Button_Exit");
  EXPECT_NE(Pixels(form_->Button_Exit), unfocused) << "a focus mark after Shift+Tab";
  Key(*form_, VK_TAB);
  EXPECT_EQ(Pixels(form_->Button_Exit), unfocused) << "gone with the focus";
}

// What a window shows: its pixels read back from the window itself, after it has painted.
std::vector<DWORD> WindowPixels(HWND w) {
  UpdateWindow(w);
  RECT r;
  GetClientRect(w, &r);
  const int width = r.right, height = r.bottom;
  HDC window = GetDC(w);
  HDC dc = CreateCompatibleDC(window);
  HBITMAP bmp = CreateCompatibleBitmap(window, width, height);
  HGDIOBJ old = SelectObject(dc, bmp);
  BitBlt(dc, 0, 0, width, height, window, 0, 0, SRCCOPY);
  SelectObject(dc, old);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  std::vector<DWORD> pixels(static_cast<size_t>(width) * height);
  GetDIBits(dc, bmp, 0, height, pixels.data(), &bi, DIB_RGB_COLORS);
  DeleteObject(bmp);
  DeleteDC(dc);
  ReleaseDC(w, window);
  return pixels;
}

// The arrow controls, focused from the keyboard, show a whole focus rectangle as the system's
// buttons do: where the focused bar differs from the unfocused one is a frame of at least half
// the control's size each way, marked along all four of its sides (not one line of it).
TEST_F(MainFormTest, ArrowControlsShowAWholeFocusRectangleFromTheKeyboard) {
  WriteBytes(data_ + "a.bin", RandomBytes(3000 * KiB, 44));
  Start();
  ChooseFile(data_ + "a.bin");
  struct Case {
    const char* name;
    TScrollBar& bar;
    TControl& unfocused;  // a control of the same scope, to compare with the bar unfocused
    bool inPanel;
  } cases[] = {{"ScrollBar2", form_->ScrollBar2, form_->Button_Velkan, false},
               {"ScrollBar1", form_->ScrollBar1, form_->Button_Velkan, false},
               {"ScrollBar3", form_->ScrollBar3, form_->Edit_customsize, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.inPanel) form_->menu2_customClick(&form_->menu2_custom);
    for (int i = 0; i < 20 && FocusedName(*form_) != c.name; ++i) Key(*form_, VK_TAB);
    ASSERT_EQ(FocusedName(*form_), c.name);
    // Used as the user does: one arrow key, which the bar redraws itself for.
    Key(*form_, VK_UP);
    ASSERT_EQ(FocusedName(*form_), c.name);
    Pump();
    Sleep(100);
    const std::vector<DWORD> after = WindowPixels(c.bar.Handle());
    c.unfocused.SetFocus();
    Pump();
    Sleep(100);
    const std::vector<DWORD> before = WindowPixels(c.bar.Handle());
    const int w = c.bar.Width(), h = c.bar.Height();
    ASSERT_EQ(after.size(), static_cast<size_t>(w) * h);
    const auto differs = [&](int x, int y) {
      return (before[static_cast<size_t>(y) * w + x] & 0xFFFFFF) !=
             (after[static_cast<size_t>(y) * w + x] & 0xFFFFFF);
    };
    RECT box = {w, h, -1, -1};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (differs(x, y)) {
          box.left = std::min<LONG>(box.left, x);
          box.top = std::min<LONG>(box.top, y);
          box.right = std::max<LONG>(box.right, x);
          box.bottom = std::max<LONG>(box.bottom, y);
        }
    ASSERT_GE(box.right, 0) << "no focus mark at all";
    EXPECT_GE(box.right - box.left + 1, w / 2);
    EXPECT_GE(box.bottom - box.top + 1, h / 2);
    // Every side of the frame: a dotted line marks at least a third of its pixels.
    int top = 0, bottom = 0, left = 0, right = 0;
    for (int x = box.left; x <= box.right; ++x) {
      top += differs(x, box.top);
      bottom += differs(x, box.bottom);
    }
    for (int y = box.top; y <= box.bottom; ++y) {
      left += differs(box.left, y);
      right += differs(box.right, y);
    }
    const int across = box.right - box.left + 1, down = box.bottom - box.top + 1;
    EXPECT_GE(top * 3, across) << "top side";
    EXPECT_GE(bottom * 3, across) << "bottom side";
    EXPECT_GE(left * 3, down) << "left side";
    EXPECT_GE(right * 3, down) << "right side";
    if (c.inPanel) Key(*form_, VK_ESCAPE);
  }
}

// The "!" button's tooltip, shown by the pointer resting on it, never lies over the menu the
// button opens, whether clicked or pressed from the keyboard under the resting pointer: while
// the menu is open (checked for a second and a half, longer than the tooltip stays up by
// itself) the tooltip is hidden or clear of the menu.
struct MenuOverTooltip {
  HWND tip = nullptr;
  int ticks = 0;    // while the menu is open
  int covered = 0;  // ticks with the tooltip over the menu
};
MenuOverTooltip* g_menuWatch = nullptr;

TEST_F(MainFormTest, TooltipNeverCoversTheMenuItsButtonOpened) {
  REQUIRE_DISPLAY("real mouse input needs a display");
  WriteBytes(data_ + "a.bin", RandomBytes(3000 * KiB, 45));
  Start();
  ChooseFile(data_ + "a.bin");
  SetForegroundWindow(form_->Handle());
  for (const bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "Enter" : "click");
    MenuOverTooltip watch;
    watch.tip = form_->TooltipWindow();
    ASSERT_NE(watch.tip, nullptr);
    if (byKey) {
      while (FocusedName(*form_) != "Button_Fixed") Key(*form_, VK_TAB);
    }
    RECT button;
    GetWindowRect(form_->Button_Fixed.Handle(), &button);
    const int x = (button.left + button.right) / 2, y = (button.top + button.bottom) / 2;
    MouseInput(MOUSEEVENTF_MOVE, x - 30, y + 30);
    Pump();
    MouseInput(MOUSEEVENTF_MOVE, x, y);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(watch.tip) != FALSE; }, 5000))
        << "the tooltip of the resting pointer";
    g_menuWatch = &watch;
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {
      MenuOverTooltip& w = *g_menuWatch;
      HWND menu = FindWindowW(L"#32768", nullptr);
      if (!menu || !IsWindowVisible(menu) || w.ticks >= 15) return;
      RECT m, t, common;
      GetWindowRect(menu, &m);
      GetWindowRect(w.tip, &t);
      if (IsWindowVisible(w.tip) && IntersectRect(&common, &m, &t)) ++w.covered;
      if (++w.ticks == 15) EndMenu();
    });
    if (byKey) {
      Key(*form_, VK_RETURN);
    } else {
      MouseInput(MOUSEEVENTF_LEFTDOWN);
      Sleep(50);
      MouseInput(MOUSEEVENTF_LEFTUP);
    }
    EXPECT_TRUE(PumpUntil([&] { return watch.ticks >= 15; }, 10000)) << "the menu opened";
    PumpUntil([] { return !IsWindowVisible(FindWindowW(L"#32768", nullptr)); }, 3000);
    KillTimer(nullptr, timer);
    g_menuWatch = nullptr;
    EXPECT_EQ(watch.covered, 0) << "ticks of " << watch.ticks << " with the tooltip over the menu";
  }
  MouseInput(MOUSEEVENTF_MOVE, 0, 0);
}

// After the About box (a modal window) the focus is back where it was, so that the keyboard
// carries on from there.
TEST_F(MainFormTest, FocusReturnsToItsControlAfterTheAboutBox) {
  Start();
  TFormAbout about(form_.get());
  form_->AboutBox = &about;
  static TFormAbout* shown = nullptr;
  shown = &about;
  Key(*form_, VK_TAB, true);
  ASSERT_EQ(FocusedName(*form_), "Button_About");
  SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    shown->Close();
  });
  Key(*form_, VK_RETURN);  // shows the box modally until the timer closes it
  EXPECT_FALSE(about.Visible());
  Pump();
  EXPECT_EQ(FocusedName(*form_), "Button_About");
  form_->AboutBox = nullptr;
}

TEST_F(MainFormTest, AltF4ClosesTheWindowThroughTheCloseSequence) {
  Start();
  ASSERT_EQ(IniValue(ini_, "Preferences", "Version"), "<missing>");
  keyinput::PressWithAlt(form_->Handle(), VK_F4, Pump);
  EXPECT_TRUE(PumpUntil([this] { return !form_->Visible(); }, 5000));
  EXPECT_NE(IniValue(ini_, "Preferences", "Version"), "<missing>") << "the close sequence ran";
}

// ---------------------------------------------------------------------------------------------
// Remembered values

TEST_F(MainFormTest, RememberedValuesSurviveARestart) {
  WriteBytes(data_ + "a.bin", RandomBytes(300 * KiB, 21));
  const std::string out = root_ + "out\\";
  CreateDirectoryA(out.c_str(), nullptr);
  Start();
  // Preferences ok writes the three keys.
  form_->Button_PrefsClick(nullptr);
  form_->CheckBox_savepath.SetChecked(true);
  form_->CheckBox_sizeused.SetChecked(true);
  form_->CheckBox_dosbatch.SetChecked(true);
  form_->Button_optionClick(&form_->Button_option_ok);
  EXPECT_EQ(IniValue(ini_, "Preferences", "SaveLastPath"), "1");
  EXPECT_EQ(IniValue(ini_, "Preferences", "SaveLastSize"), "1");
  EXPECT_EQ(IniValue(ini_, "Preferences", "OldBatchFile"), "1");
  ChooseFile(data_ + "a.bin");
  ChooseFolder(out);
  form_->menu2_144Mb.Click();
  ASSERT_EQ(form_->Edit_SizeFiles.Text(), "1.38");

  Restart();
  EXPECT_TRUE(form_->CheckBox_savepath.Checked());
  EXPECT_TRUE(form_->CheckBox_sizeused.Checked());
  EXPECT_TRUE(form_->CheckBox_dosbatch.Checked());
  EXPECT_EQ(form_->SaveFolder(), out);
  EXPECT_EQ(form_->Edit_SavePath.Text(), out);
  EXPECT_EQ(form_->Edit_Units.Text(), "Mb");
  EXPECT_EQ(form_->ScrollBar2.Position(), 3);
  EXPECT_EQ(form_->Edit_SizeFiles.Text(), "1.38");
  EXPECT_EQ(form_->SizeModel().UnitDivisor(), 1048576);
  EXPECT_EQ(IniValue(ini_, "Preferences", "Version"), "(v1.0.2.8)");

  // Preferences cancel writes nothing but the boxes rule the running program.
  form_->Button_PrefsClick(nullptr);
  form_->CheckBox_dosbatch.SetChecked(false);
  form_->Button_optionClick(&form_->Button_option_cancel);
  EXPECT_EQ(IniValue(ini_, "Preferences", "OldBatchFile"), "1");
  EXPECT_FALSE(form_->CheckBox_dosbatch.Checked());
}

TEST_F(MainFormTest, SameFolderChoiceIsRememberedAsSuch) {
  WritePrivateProfileStringA("Preferences", "SaveLastPath", "1", ini_.c_str());
  WritePrivateProfileStringA("Directories", "SavePath", kSameFolderText, ini_.c_str());
  Start();
  EXPECT_EQ(form_->Edit_SavePath.Text(), kSameFolderText);
  Restart();
  EXPECT_EQ(form_->Edit_SavePath.Text(), kSameFolderText);
  EXPECT_EQ(IniValue(ini_, "Directories", "SavePath"), kSameFolderText);
}

TEST_F(MainFormTest, FailedSettingsWriteAtCloseIsShownOnceAndTheWindowCloses) {
  Start();
  form_->CheckBox_savepath.SetChecked(true);
  form_->CheckBox_sizeused.SetChecked(true);
  // The settings file's name is taken by a folder: every write is refused.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini_.c_str());
  DeleteFileA(ini_.c_str());
  CreateDirectoryA(ini_.c_str(), nullptr);
  rec_.Clear();
  form_->Close();
  Pump();
  const std::vector<std::string> errors = Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Unable to write to"), std::string::npos) << errors[0];
  EXPECT_FALSE(form_->Visible());
  RemoveDirectoryA(ini_.c_str());
}

// ---------------------------------------------------------------------------------------------
// Custom-size panel

TEST_F(MainFormTest, CustomSizeKeyFilterKeepsWholeNumbers) {
  Start();
  form_->menu2_customClick(nullptr);
  ASSERT_TRUE(form_->PanelShown(form_->Panel_size));
  EXPECT_EQ(form_->Panel_size.Left(), 104);
  EXPECT_FALSE(form_->Button_Velkan.Enabled()) << "busy list disabled while the panel shows";
  for (char c : std::string("1.5")) SendMessageA(form_->Edit_customsize.Handle(), WM_CHAR, c, 1);
  EXPECT_EQ(form_->Edit_customsize.Text(), "15");
  for (char c : std::string("a-,")) SendMessageA(form_->Edit_customsize.Handle(), WM_CHAR, c, 1);
  SendMessageA(form_->Edit_customsize.Handle(), WM_CHAR, 8, 1);
  EXPECT_EQ(form_->Edit_customsize.Text(), "1");
  form_->Button_sizeClick(&form_->Button_size_cancel);
  EXPECT_FALSE(form_->PanelShown(form_->Panel_size));
  EXPECT_TRUE(form_->Button_Velkan.Enabled());
  EXPECT_EQ(form_->Edit_SizeFiles.Text(), "0") << "cancel applies nothing";
}

TEST_F(MainFormTest, CustomPanelUnitBarConvertsTheWindowsSizes) {
  WriteBytes(data_ + "a.bin", RandomBytes(1024 * KiB, 22));
  Start();
  ChooseFile(data_ + "a.bin");
  form_->ScrollBar2Enter(nullptr);
  form_->ScrollBar2.SetPosition(3);
  ASSERT_EQ(form_->Edit_Units.Text(), "Mb");
  form_->menu2_customClick(nullptr);
  EXPECT_EQ(form_->Label7.Caption(), "Mb");
  EXPECT_EQ(form_->ScrollBar3.Position(), 3);
  form_->ScrollBar3Enter(nullptr);
  form_->ScrollBar3.SetPosition(1);
  EXPECT_EQ(form_->Label7.Caption(), "b");
  EXPECT_EQ(form_->Edit_Units.Text(), "b");
  EXPECT_EQ(form_->ScrollBar2.Position(), 1);
  EXPECT_EQ(form_->Edit_OldSize.Text(), "1048576");
  EXPECT_EQ(form_->SizeModel().UnitDivisor(), 1);
  // The unit stays changed after cancel.
  form_->Button_sizeClick(&form_->Button_size_cancel);
  EXPECT_EQ(form_->Edit_Units.Text(), "b");
}

TEST_F(MainFormTest, CustomSizeOkAppliesClampsOrRefusesText) {
  WriteBytes(data_ + "a.bin", RandomBytes(1024 * KiB, 23));
  struct Case {
    const char* typed;
    const char* sizeText;  // part-size box afterwards
    const char* count;
    bool error;
  } cases[] = {
      {"2000", "1024", "1", false},  // clamped to the file's size
      {"100", "100", "11", false},
      {"", "128", "8", true},     // unchanged: still the step's 128
      {"1.5", "128", "8", true},  // pasted, not a whole number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Start();
    ChooseFile(data_ + "a.bin");
    StepUp();
    form_->menu2_customClick(nullptr);
    form_->Edit_customsize.SetText(c.typed);
    rec_.Clear();
    // A conversion error escapes the handler, as any error of the window code does; the
    // application shows it in the standard error box.
    try {
      form_->Button_sizeClick(&form_->Button_size_ok);
    } catch (...) {
      Application.HandleException(std::current_exception());
    }
    EXPECT_EQ(Errors().size(), c.error ? 1u : 0u);
    EXPECT_FALSE(form_->PanelShown(form_->Panel_size));
    EXPECT_TRUE(form_->Button_Velkan.Enabled());
    EXPECT_EQ(form_->Edit_SizeFiles.Text(), c.sizeText);
    EXPECT_EQ(form_->Edit_NumParts.Text(), c.count);
    form_.reset();
  }
}

// ---------------------------------------------------------------------------------------------
// Preferences and welcome panels

TEST_F(MainFormTest, PanelsShowAtTheirLeftAndKeepTheirTop) {
  Start();
  struct Case {
    TPanel* panel;
    std::function<void()> open;
    std::function<void()> close;
    int left;
  } cases[] = {
      {&form_->Panel_size, [this] { form_->menu2_customClick(nullptr); },
       [this] { form_->Button_sizeClick(&form_->Button_size_cancel); }, 104},
      {&form_->Panel_option, [this] { form_->Button_PrefsClick(nullptr); },
       [this] { form_->Button_optionClick(&form_->Button_option_cancel); }, 26},
  };
  for (Case& c : cases) {
    c.open();
    EXPECT_EQ(c.panel->Left(), c.left);
    // Where a drag by the caption leaves it.
    c.panel->SetBounds(60, 33, c.panel->Width(), c.panel->Height());
    c.close();
    EXPECT_EQ(c.panel->Left(), 455);
    EXPECT_EQ(c.panel->Top(), 33);
    c.open();
    EXPECT_EQ(c.panel->Left(), c.left);
    EXPECT_EQ(c.panel->Top(), 33);
    c.close();
  }
}

// Moves the mouse with the left button held and lets go, from a thread of its own while the
// main thread is in the system's move loop. Other programs on the same display (tests run in
// parallel) can take the mouse: the script notes it, and ends a move loop that missed the
// release by posting one, so that the test never hangs.
struct DragScript {
  POINT from;
  int dx, dy;
  HWND window;  // the main window, which must stay in front
  HWND panel;
  volatile LONG loopEnded = 0;
  volatile LONG interfered = 0;

  static DWORD WINAPI Run(LPVOID p) {
    auto* d = static_cast<DragScript*>(p);
    Sleep(300);  // the main thread is in the system's move loop by now
    for (int i = 1; i <= 5; ++i) {
      if (GetForegroundWindow() != d->window) d->interfered = 1;
      MouseInput(MOUSEEVENTF_MOVE, d->from.x + d->dx * i / 5, d->from.y + d->dy * i / 5);
      Sleep(40);
    }
    Sleep(150);
    MouseInput(MOUSEEVENTF_LEFTUP);
    for (int i = 0; i < 100 && !d->loopEnded; ++i) Sleep(20);
    if (!d->loopEnded) {
      d->interfered = 1;
      PostMessageA(d->panel, WM_LBUTTONUP, 0, 0);
      PostMessageA(d->panel, WM_KEYDOWN, VK_ESCAPE, 0);
    }
    return 0;
  }
};

TEST_F(MainFormTest, PanelDraggedByItsCaptionMovesAndKeepsItsTopWhenShownAgain) {
  Start();
  SetForegroundWindow(form_->Handle());
  form_->Button_PrefsClick(nullptr);
  Pump();
  ASSERT_EQ(form_->Panel_option.Top(), 62);
  const POINT press = form_->Label1_option_caption.ClientToScreen({60, 8});
  // The drag starts at the first move with the button held, one pixel right of the press.
  DragScript drag{{press.x + 1, press.y}, 30, -40, form_->Handle(), form_->Panel_option.Handle()};
  MouseInput(MOUSEEVENTF_MOVE, press.x, press.y);
  PumpUntil([] { return false; }, 100);
  MouseInput(MOUSEEVENTF_LEFTDOWN);
  PumpUntil([] { return false; }, 100);
  // Counts the caption's moves with the left button held, as the system delivered them, and
  // notes when the move loop that such a move starts has ended.
  int leftMoves = 0;
  auto dragHandler = form_->Label1_option_caption.OnMouseMove;
  form_->Label1_option_caption.OnMouseMove = [&](TObject* s, TShiftState sh, int x, int y) {
    if (sh & ssLeft) ++leftMoves;
    dragHandler(s, sh, x, y);
    if (sh & ssLeft) drag.loopEnded = 1;
  };
  HANDLE script = CreateThread(nullptr, 0, DragScript::Run, &drag, 0, nullptr);
  ASSERT_NE(script, nullptr);
  MouseInput(MOUSEEVENTF_MOVE, drag.from.x, drag.from.y);
  const bool ended =
      PumpUntil([script] { return WaitForSingleObject(script, 0) == WAIT_OBJECT_0; }, 10000);
  CloseHandle(script);
  PumpUntil([] { return false; }, 200);
  ASSERT_TRUE(ended);
  if (leftMoves == 0 || drag.interfered)
    GTEST_SKIP() << "another window took the mouse (programs sharing the display)";
  EXPECT_EQ(form_->Panel_option.Left(), 26 + 30);
  EXPECT_EQ(form_->Panel_option.Top(), 62 - 40);

  form_->Button_optionClick(&form_->Button_option_cancel);
  EXPECT_EQ(form_->Panel_option.Left(), 455);
  form_->Button_PrefsClick(nullptr);
  EXPECT_EQ(form_->Panel_option.Left(), 26);
  EXPECT_EQ(form_->Panel_option.Top(), 62 - 40);
}

TEST_F(MainFormTest, CaptionDragNeedsTheLeftButtonOverTheCaption) {
  Start();
  form_->Button_PrefsClick(nullptr);
  const POINT before = {form_->Panel_option.Left(), form_->Panel_option.Top()};
  // Without the left button, or below the caption, nothing starts a move.
  form_->PanelCaptionMouseMove(&form_->Label1_option_caption, 0, 10, 5);
  form_->PanelCaptionMouseMove(&form_->Label1_option_caption, ssLeft, 10, 40);
  EXPECT_EQ(form_->Panel_option.Left(), before.x);
  EXPECT_EQ(form_->Panel_option.Top(), before.y);
}

TEST_F(MainFormTest, WelcomeRuleOverStarts) {
  // A first run: no settings at all.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini_.c_str());
  DeleteFileA(ini_.c_str());
  Start();
  EXPECT_TRUE(form_->PanelShown(form_->Panel_first));
  EXPECT_EQ(form_->Panel_first.Left(), 38);
  EXPECT_TRUE(form_->Button_Velkan.Enabled()) << "the welcome panel disables nothing";

  // The same version again: not shown.
  Restart();
  EXPECT_FALSE(form_->PanelShown(form_->Panel_first));

  // A new version: shown once more.
  form_->Close();
  Pump();
  form_.reset();
  WritePrivateProfileStringA("Preferences", "Version", "(v1.0.2.7)", ini_.c_str());
  Start();
  EXPECT_TRUE(form_->PanelShown(form_->Panel_first));

  // The donation link: cancelled, nothing happens.
  rec_.dlgAnswers.push_back(mrCancel);
  form_->Label10Click(&form_->Label10);
  ASSERT_EQ(rec_.calls.size(), 1u);
  EXPECT_EQ(rec_.calls[0].type, mtConfirmation);
  EXPECT_EQ(rec_.calls[0].buttons, static_cast<TMsgDlgButtons>(mbOK | mbCancel));
  EXPECT_EQ(rec_.calls[0].text,
            "    Have you really ?   :)         Thank you !\r"
            "    You are truly helping keep this freeware free !");
  EXPECT_TRUE(form_->PanelShown(form_->Panel_first));
  EXPECT_EQ(IniValue(ini_, "Preferences", "Donated"), "<missing>");

  // Confirmed: Donated written and the panel gone, also for the next new version.
  rec_.dlgAnswers.push_back(mrOk);
  form_->Label10Click(&form_->Label10);
  EXPECT_FALSE(form_->PanelShown(form_->Panel_first));
  EXPECT_EQ(IniValue(ini_, "Preferences", "Donated"), "1");
  form_->Close();
  Pump();
  form_.reset();
  WritePrivateProfileStringA("Preferences", "Version", "(v1.0.2.7)", ini_.c_str());
  Start();
  EXPECT_FALSE(form_->PanelShown(form_->Panel_first));
}

TEST_F(MainFormTest, WelcomeButtonsParkThePanelAndDonateOpensThePage) {
  struct Case {
    const char* name;
    bool donate;
    bool shellWorks;
    size_t messages;
  } cases[] = {
      {"no, thanks", false, true, 0},
      {"donate", true, true, 0},
      {"donate, no browser", true, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WritePrivateProfileStringA("Preferences", "Donated", "0", ini_.c_str());
    WritePrivateProfileStringA("Preferences", "Version", "(v0.0.0.1)", ini_.c_str());
    Start();
    ASSERT_TRUE(form_->PanelShown(form_->Panel_first));
    rec_.Clear();
    rec_.shellResult = c.shellWorks;
    if (c.donate)
      form_->SpeedButton4Click(&form_->SpeedButton4);
    else
      form_->SpeedButton3Click(&form_->SpeedButton3);
    EXPECT_FALSE(form_->PanelShown(form_->Panel_first));
    EXPECT_EQ(rec_.Texts(TDialogRecorder::kShellOpen).size(), c.donate ? 1u : 0u);
    EXPECT_EQ(Messages().size(), c.messages);
    EXPECT_EQ(IniValue(ini_, "Preferences", "Donated"), "0");
    form_.reset();
  }
}

// ---------------------------------------------------------------------------------------------
// Chrome

TEST_F(MainFormTest, RightButtonOnTheStripDoesNotMoveTheWindow) {
  Start();
  form_->Label11MouseDown(&form_->Label11, mbRight, ssRight, 5, 50);
  form_->Label11MouseDown(&form_->Label11, mbMiddle, ssMiddle, 5, 50);
  Pump();
  EXPECT_EQ(form_->Left(), 224);
  EXPECT_EQ(form_->Top(), 87);
}

TEST_F(MainFormTest, TitleImageSitsInTheStripAboveTheBottom) {
  Start();
  EXPECT_EQ(form_->Image1.Left(), 5);
  EXPECT_GT(form_->Image1.Height(), form_->Image1.Width()) << "the caption runs upward";
  EXPECT_EQ(form_->Image1.Top() + form_->Image1.Height(), 164 - 6);
  EXPECT_EQ(form_->Label11.Left(), 0);
  EXPECT_EQ(form_->Label11.Height(), 164);
}

// ---------------------------------------------------------------------------------------------
// Any file name: names in any script, and folders beyond MAX_PATH

// Names the ANSI and OEM code pages cannot hold, and a folder whose path passes 300 characters.
struct NamedFile {
  const char* what;
  std::string folder;  // below data_, ending in "\" (empty: data_ itself)
  std::string name;
};
std::vector<NamedFile> NamesOfAnyKind() {
  std::string deep;
  while (deep.size() < 300) deep += std::string(48, 'd') + "\\";
  return {
      {"Greek", "", "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC.bin"},
      {"Chinese", "", "\xE6\x96\x87\xE4\xBB\xB6.bin"},
      {"an emoji (a surrogate pair)", "", "\xF0\x9F\x98\x80 clip.bin"},
      {"accented Latin", "", "\xC4\x80" "bc caf\xC3\xA9.bin"},
      {"a folder beyond 300 characters", deep, "deep caf\xC3\xA9.bin"},
  };
}

// Makes the folders of path below base (UTF-8, any length).
void MakeFolders(const std::string& base, const std::string& below) {
  std::string folder = base;
  size_t from = 0;
  for (size_t at; (at = below.find('\\', from)) != std::string::npos; from = at + 1) {
    folder = base + below.substr(0, at + 1);
    CreateDirectoryW(WinPath(folder).c_str(), nullptr);
  }
}

// What the shell sends for a dropped file: WM_DROPFILES with a wide DROPFILES list.
void DropOnWindow(HWND window, const std::string& path) {
  const std::wstring wide = Widen(path);
  HGLOBAL mem = GlobalAlloc(GHND, sizeof(DROPFILES) + (wide.size() + 2) * sizeof(wchar_t));
  ASSERT_NE(mem, nullptr);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(mem));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), wide.c_str(),
         (wide.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(mem);
  PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(mem), 0);
}

TEST_F(MainFormTest, AnyFileNameIsShownSplitAndRebuiltByItsPackageUnderItsExactName) {
  REQUIRE_DISPLAY("the package's joiner shows its window");
  int seed = 40;
  for (const NamedFile& f : NamesOfAnyKind()) {
    for (const bool byDrop : {false, true}) {
      SCOPED_TRACE(std::string(f.what) + (byDrop ? ", dropped" : ", chosen in the dialog"));
      RemoveTree(data_);
      CreateDirectoryW(WinPath(data_).c_str(), nullptr);
      MakeFolders(data_, f.folder);
      const std::string folder = data_ + f.folder;
      const std::string path = folder + f.name;
      const std::string data = RandomBytes(300 * KiB + 17, ++seed);
      WriteBytes(path, data);

      Start();
      rec_.Clear();
      if (byDrop) {
        DropOnWindow(form_->Handle(), path);
        ASSERT_TRUE(PumpUntil([this] { return !form_->SourcePath().empty(); }, 5000));
      } else {
        ChooseFile(path);
      }
      EXPECT_TRUE(Messages().empty());
      EXPECT_EQ(form_->SourcePath(), path);
      EXPECT_EQ(form_->Edit_SourceFile.Text(), ShortenPath(path));
      EXPECT_EQ(form_->Edit_OldSize.Text(), "300.02");
      EXPECT_EQ(IniValue(ini_, "Directories", "OpenPath"), folder);

      StepUp();
      ASSERT_EQ(form_->Edit_NumParts.Text(), "3");
      ASSERT_TRUE(SplitAndWait());
      EXPECT_EQ(Messages(), std::vector<std::string>{"Done !!"});
      const std::string base = f.name.substr(0, f.name.size() - 4);
      const std::vector<std::string> parts = {base + ".000", base + ".001", base + ".002"};
      EXPECT_EQ(NamesIn(folder), (std::vector<std::string>{parts[0], parts[1], parts[2], f.name,
                                                        base + "_.exe"}));
      EXPECT_EQ(ReadOrEmpty(folder + parts[1]), data.substr(128 * KiB, 128 * KiB));

      // In another folder the package rebuilds the file under its exact name.
      const std::string into = root_ + "rebuilt\\";
      RemoveTree(into);
      EXPECT_EQ(RebuildWithPackage(folder, base + "_.exe", parts, f.name, into), data);
      EXPECT_EQ(NamesIn(into), (std::vector<std::string>{parts[0], parts[1], parts[2], f.name,
                                                      base + "_.exe"}));
      RemoveTree(into);
      form_.reset();
    }
  }
}

// A name on the command line (the program started with a file dropped on its icon) reaches the
// window as the same UTF-8 path, whatever its script and length.
TEST_F(MainFormTest, CommandLineNamesOfAnyKindArriveUnchanged) {
  int seed = 50;
  for (const NamedFile& f : NamesOfAnyKind()) {
    SCOPED_TRACE(f.what);
    MakeFolders(data_, f.folder);
    const std::string path = data_ + f.folder + f.name;
    WriteBytes(path, RandomBytes(200 * KiB, ++seed));
    const std::vector<std::string> files =
        CommandLineFiles((L"\"C:\\Program Files\\Velkan.exe\" \"" + Widen(path) + L"\"").c_str());
    EXPECT_EQ(files, std::vector<std::string>{path});
    Start();
    rec_.Clear();
    form_->OpenCommandLineFiles(files);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(form_->SourcePath(), path);
    EXPECT_EQ(form_->Edit_OldSize.Text(), "200");
    form_.reset();
  }
}

// Where the file chooser is the system's own dialog: the name typed into it comes back whole.
// Beside "\xC4\x80" "bc.bin" lies "Abc.bin", the name a single-byte conversion would turn it into.
struct TypedInDialog {
  std::wstring path;  // typed into the file-name box, then accepted
  bool found = false;
};
TypedInDialog* g_typed = nullptr;

void CALLBACK TypeIntoOpenDialog(HWND, UINT, UINT_PTR id, DWORD) {
  HWND dlg = FindWindowW(L"#32770", L" Open file to split...");
  if (!dlg) return;
  KillTimer(nullptr, id);
  HWND name = GetDlgItem(dlg, 1148);  // the file-name combo box, or else its plain edit box
  if (!name) name = GetDlgItem(dlg, 1152);
  g_typed->found = name != nullptr;
  if (name) SetWindowTextW(name, g_typed->path.c_str());
  PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDOK)));
}

TEST_F(MainFormTest, NameTypedIntoTheRealOpenDialogIsTheFileShownAndSplit) {
  REQUIRE_DISPLAY("the real open-file dialog needs a display");
  const std::string abar = "\xC4\x80" "bc.bin";  // A with macron
  WriteBytes(data_ + "Abc.bin", RandomBytes(220000, 60));
  std::vector<NamedFile> names;
  for (const NamedFile& f : NamesOfAnyKind())
    if (f.folder.empty()) names.push_back(f);  // the dialog takes paths under MAX_PATH only
  names.push_back({"A with macron beside A", "", abar});
  int seed = 61;
  for (const NamedFile& f : names) {
    SCOPED_TRACE(f.what);
    const std::string path = data_ + f.name;
    const std::string data = RandomBytes(300000, ++seed);
    WriteBytes(path, data);
    Start();
    IDialogs* recorder = SetDialogs(nullptr);
    TypedInDialog typed;
    typed.path = Widen(path);
    g_typed = &typed;
    SetTimer(nullptr, 0, 50, TypeIntoOpenDialog);
    form_->Button_OpenFileClick(nullptr);
    g_typed = nullptr;
    SetDialogs(recorder);
    ASSERT_TRUE(typed.found) << "no file-name box in the dialog";
    EXPECT_EQ(form_->SourcePath(), path);
    EXPECT_EQ(form_->Edit_SourceFile.Text(), ShortenPath(path));
    EXPECT_EQ(form_->Edit_OldSize.Text(), "292.97");  // 300,000 bytes, not Abc.bin's 220,000
    StepUp();
    ASSERT_TRUE(SplitAndWait());
    const std::string base = f.name.substr(0, f.name.size() - 4);
    EXPECT_EQ(ReadOrEmpty(data_ + base + ".000"), data.substr(0, 128 * KiB));
    EXPECT_EQ(ReadOrEmpty(data_ + base + ".002"), data.substr(256 * KiB));
    form_.reset();
  }
  EXPECT_EQ(ReadOrEmpty(data_ + "Abc.bin").size(), 220000u) << "the other file is untouched";
  EXPECT_FALSE(Exists(data_ + "Abc.000"));
}

// The batch method for a name the OEM code page cannot hold: the script names the files through
// its own name; a name whose extension has no OEM form is refused before anything is written,
// with the message that suggests the executable method.
TEST_F(MainFormTest, BatchMethodForNamesBeyondTheOemCodePage) {
  const std::string greek = "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC";
  WriteBytes(data_ + greek + ".bin", RandomBytes(300 * KiB, 70));
  WriteBytes(data_ + "clip." + greek, RandomBytes(300 * KiB, 71));
  Start();
  form_->CheckBox_dosbatch.SetChecked(true);

  ChooseFile(data_ + greek + ".bin");
  StepUp();
  rec_.Clear();
  ASSERT_TRUE(SplitAndWait());
  EXPECT_EQ(Messages(), std::vector<std::string>{"Done !!"});
  EXPECT_EQ(ReadOrEmpty(data_ + greek + ".bat"),
            "Copy /b \"%~n0.000\"+\"%~n0.001\"+\"%~n0.002\" \"%~n0.bin\"\r\n");
  EXPECT_TRUE(Exists(data_ + greek + ".002"));

  ChooseFile(data_ + "clip." + greek);
  const std::vector<std::string> before = NamesIn(data_);
  rec_.Clear();
  form_->Button_VelkanClick(&form_->Button_Velkan);
  ASSERT_EQ(rec_.calls.size(), 1u);
  EXPECT_EQ(rec_.calls[0].kind, TDialogRecorder::kMessageDlg);
  EXPECT_EQ(rec_.calls[0].type, mtWarning);
  EXPECT_NE(rec_.calls[0].text.find("executable"), std::string::npos) << rec_.calls[0].text;
  EXPECT_NE(rec_.calls[0].text.find("clip." + greek), std::string::npos) << rec_.calls[0].text;
  EXPECT_FALSE(form_->JobRunning());
  EXPECT_EQ(NamesIn(data_), before) << "nothing written";
}

TEST_F(MainFormTest, FoldersOfAnyNameAreRememberedAcrossARestart) {
  const std::string saveTo = root_ + "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC "
                             "\xE6\x96\x87\xE4\xBB\xB6 \xF0\x9F\x98\x80\\";
  const std::string from = root_ + "\xC4\x80" "bc caf\xC3\xA9\\";
  CreateDirectoryW(WinPath(saveTo).c_str(), nullptr);
  CreateDirectoryW(WinPath(from).c_str(), nullptr);
  WriteBytes(from + "a.bin", RandomBytes(300 * KiB, 72));
  Start();
  form_->Button_PrefsClick(nullptr);
  form_->CheckBox_savepath.SetChecked(true);
  form_->Button_optionClick(&form_->Button_option_ok);
  ChooseFile(from + "a.bin");
  ChooseFolder(saveTo);
  ASSERT_EQ(form_->SaveFolder(), saveTo);

  Restart();
  EXPECT_EQ(form_->SaveFolder(), saveTo);
  EXPECT_EQ(form_->Edit_SavePath.Text(), ShortenPath(saveTo));
  rec_.Clear();
  form_->Button_OpenFileClick(nullptr);
  EXPECT_EQ(rec_.calls.at(0).initialDir, from) << "the open dialog starts where the file was";
  // The settings file became UTF-16 to hold them.
  EXPECT_EQ(ReadOrEmpty(ini_).substr(0, 2), "\xFF\xFE");

  // The split goes into the remembered folder.
  ChooseFile(from + "a.bin");
  StepUp();
  ASSERT_TRUE(SplitAndWait());
  EXPECT_EQ(NamesIn(saveTo), (std::vector<std::string>{"a.000", "a.001", "a.002", "a_.exe"}));
}

// ---------------------------------------------------------------------------------------------
// A split that does not finish leaves a clean folder; sets are Velkan's own by their content

// Clicks the window's close glyph with the mouse, as a user does.
void ClickCloseGlyph(TForm1& form) {
  RECT r;
  GetWindowRect(form.SpeedButton1.Handle(), &r);
  MouseInput(MOUSEEVENTF_MOVE, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  Pump();
  MouseInput(MOUSEEVENTF_LEFTDOWN);
  Pump();
  MouseInput(MOUSEEVENTF_LEFTUP);
  Pump();
}

TEST_F(MainFormTest, ReSplitClosedHalfWayAsksAndStoppingLeavesOnlyTheFile) {
  struct Case {
    const char* name;
    bool altF4;  // else the close glyph
    const char* press;
  } cases[] = {
      {"Alt+F4, stop", true, "&Yes"},
      {"close glyph, stop", false, "&Yes"},
      {"Alt+F4, go on", true, "&No"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveTree(data_);
    CreateDirectoryA(data_.c_str(), nullptr);
    const std::string data = RandomBytes(1024 * KiB, 33);
    WriteBytes(data_ + "big.bin", data);
    Start();
    ChooseFile(data_ + "big.bin");
    StepUp();  // 8 parts of 128 KiB
    ASSERT_TRUE(SplitAndWait());
    ASSERT_EQ(NamesIn(data_).size(), 10u);

    // The same file split again, slowly, and closed half-way by real input.
    RealQuestion dialogs;
    g_slowAfter = 2 * 128 * KiB + 40 * KiB;  // into part 2
    g_slowed = false;
    g_slowMs = 150;  // the rest takes seconds: the question is answered long before
    engine::SetWriteFileSeam(SlowWrite);
    form_->Button_VelkanClick(&form_->Button_Velkan);
    const bool slowed = PumpUntil([] { return g_slowed.load(); });
    QuestionClicker clicker(c.press);
    if (c.altF4) {
      SetForegroundWindow(form_->Handle());
      keyinput::PressWithAlt(form_->Handle(), VK_F4, Pump);
    } else {
      ClickCloseGlyph(*form_);
    }
    const bool answered = clicker.Finish();
    PumpUntil([this] { return !form_->JobRunning(); }, 30000);
    engine::SetWriteFileSeam(nullptr);
    g_slowMs = 20;
    ASSERT_TRUE(slowed);
    ASSERT_TRUE(answered);
    ASSERT_TRUE(clicker.found) << "no question";
    EXPECT_TRUE(clicker.closedByClick);
    EXPECT_EQ(clicker.text,
              "A file is being split. Stop the split and close Velkan ? What the split has "
              "written will be removed.");
    EXPECT_EQ(clicker.defaultButton, "&No");
    EXPECT_FALSE(form_->JobRunning());
    const std::vector<std::string> messages = dialogs.Texts(TDialogRecorder::kMessage);
    ASSERT_EQ(messages.size(), 1u);
    if (std::string(c.press) == "&Yes") {
      EXPECT_FALSE(form_->Visible()) << "the window stayed open";
      EXPECT_EQ(NamesIn(data_), std::vector<std::string>{"big.bin"})
          << "parts of either set, or a re-assembler, were left";
      EXPECT_EQ(messages[0].find("The split was stopped.\rRemoved: "), 0u) << messages[0];
      EXPECT_NE(messages[0].find("parts it had written (big.000, big.001"), std::string::npos)
          << messages[0];
      EXPECT_NE(messages[0].find("left of the older set of this file ("), std::string::npos)
          << messages[0];
      EXPECT_NE(messages[0].find("big.007)"), std::string::npos) << messages[0];
    } else {
      EXPECT_TRUE(form_->Visible());
      EXPECT_EQ(messages[0], "Done !!");
      EXPECT_EQ(NamesIn(data_).size(), 10u);
      EXPECT_EQ(ReadOrEmpty(data_ + "big.007"), data.substr(7 * 128 * KiB));
    }
    EXPECT_EQ(ReadOrEmpty(data_ + "big.bin"), data) << "the file itself was touched";
    form_.reset();
  }
}

TEST_F(MainFormTest, ReSplitIntoFewerPartsLeavesNoSurplusPart) {
  struct Case {
    const char* name;
    bool batch;
  } cases[] = {{"executable method", false}, {"batch method", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveTree(data_);
    RemoveTree(root_ + "rebuilt\\");
    CreateDirectoryA(data_.c_str(), nullptr);
    const std::string data = RandomBytes(1000 * KiB, 34);
    WriteBytes(data_ + "big.bin", data);
    Start();
    ChooseFile(data_ + "big.bin");
    form_->CheckBox_dosbatch.SetChecked(c.batch);
    StepUp();  // 8 parts
    ASSERT_TRUE(SplitAndWait());
    StepUp(2);  // 384 KiB: 3 parts
    ASSERT_EQ(form_->Edit_NumParts.Text(), "3");
    rec_.Clear();
    ASSERT_TRUE(SplitAndWait());
    EXPECT_TRUE(rec_.Texts(TDialogRecorder::kMessageDlg).empty()) << "asked about its own set";
    EXPECT_EQ(Messages(), std::vector<std::string>{"Done !!"});
    std::vector<std::string> expected = {"big.000", "big.001", "big.002", "big.bin",
                                         c.batch ? "big.bat" : "big_.exe"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(NamesIn(data_), expected);
    if (!c.batch) {
      EXPECT_TRUE(RebuildWithPackage(data_, "big_.exe", {"big.000", "big.001", "big.002"},
                                     "big.bin", root_ + "rebuilt\\") == data);
    }
    form_.reset();
  }
}

TEST_F(MainFormTest, ReSplitOfAnotherFileOfTheSameNameAsksNamingTheOlderSet) {
  struct Case {
    const char* name;
    bool sameSize;  // the new file has the old one's size (an edit that kept it)
  } cases[] = {{"another size", false}, {"the same size, written later", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveTree(data_);
    CreateDirectoryA(data_.c_str(), nullptr);
    // An earlier version of the report, split; then the report is saved anew.
    WriteBytes(data_ + "report.doc", RandomBytes(300 * KiB, 35));
    FILETIME older = {0x5A3B4C5D, 0x01D9A000};  // 2023
    {
      HANDLE f = CreateFileA((data_ + "report.doc").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                             OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(f, INVALID_HANDLE_VALUE);
      SetFileTime(f, nullptr, nullptr, &older);
      CloseHandle(f);
    }
    const int32_t olderDate = engine::ReadDosDateTime(data_ + "report.doc");
    Start();
    ChooseFile(data_ + "report.doc");
    StepUp();  // 3 parts
    ASSERT_TRUE(SplitAndWait());
    WriteBytes(data_ + "report.doc", RandomBytes(c.sameSize ? 300 * KiB : 250 * KiB, 36));
    const auto before = Contents(data_);

    RealQuestion dialogs;
    QuestionClicker clicker("&No");
    ASSERT_TRUE(SplitAndWait());
    ASSERT_TRUE(clicker.Finish());
    ASSERT_TRUE(clicker.found) << "another file's set replaced without a question";
    EXPECT_TRUE(clicker.closedByClick);
    EXPECT_EQ(clicker.text,
              "These files are already in the save folder and will be replaced: report.000, "
              "report.001" +
                  std::string(c.sameSize ? ", report.002" : "") +
                  ", report_.exe. Among them is the split of another file named report.doc "
                  "(307,200 bytes, dated " +
                  DosDateText(olderDate) + "), not of this one. Replace them ?");
    EXPECT_EQ(clicker.defaultButton, "&No");
    EXPECT_EQ(Contents(data_), before) << "No must leave every file as it was";
    EXPECT_TRUE(dialogs.Texts(TDialogRecorder::kMessage).empty());
    form_.reset();
  }
}

// Write seam that appends to a file at the job's `at`-th write, as a download still running does.
std::atomic<int> g_writesUntilAppend{0};
std::string g_growing;

BOOL WINAPI AppendingWrite(HANDLE h, LPCVOID p, DWORD n, LPDWORD done, LPOVERLAPPED o) {
  if (--g_writesUntilAppend == 0) {
    HANDLE f = CreateFileW(WinPath(g_growing).c_str(), FILE_APPEND_DATA,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD wrote = 0;
    ::WriteFile(f, "more", 4, &wrote, nullptr);
    CloseHandle(f);
  }
  return ::WriteFile(h, p, n, done, o);
}

TEST_F(MainFormTest, SourceWrittenToDuringTheSplitFailsWithAClearMessageAndLeavesNothing) {
  const std::string data = RandomBytes(1024 * KiB, 37);
  WriteBytes(data_ + "download.bin", data);
  Start();
  ChooseFile(data_ + "download.bin");
  StepUp();  // 8 parts
  ASSERT_TRUE(SplitAndWait());  // an earlier set of this file
  rec_.Clear();
  g_growing = data_ + "download.bin";
  g_writesUntilAppend = 7;  // in part 2
  engine::SetWriteFileSeam(AppendingWrite);
  const bool ended = SplitAndWait();
  engine::SetWriteFileSeam(nullptr);
  ASSERT_TRUE(ended);
  EXPECT_TRUE(rec_.Texts(TDialogRecorder::kMessageDlg).empty());
  const std::vector<std::string> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].find("The split failed: The file \"" + data_ +
                             "download.bin\" changed while it was split"),
            0u)
      << messages[0];
  EXPECT_NE(messages[0].find("Removed: 8 parts it had written (download.000"), std::string::npos)
      << messages[0];
  EXPECT_EQ(messages[0].substr(messages[0].size() - 3), " !!");
  EXPECT_EQ(NamesIn(data_), std::vector<std::string>{"download.bin"});
  EXPECT_EQ(form_->ClientHeight(), 164);
  EXPECT_TRUE(form_->Button_Velkan.Enabled());
}

TEST_F(MainFormTest, NamesTheFileSystemCannotTakeAreRefusedBeforeAnythingIsWrittenOrAsked) {
  const std::string longName = std::string(251, 'a') + ".txt";  // 255 characters
  struct Case {
    const char* name;
    std::string source;
    std::vector<std::string> files;    // the user's, beside it
    std::vector<std::string> folders;  // beside it
    std::string messageStart;
  } cases[] = {
      {"a 255-character name: its package's would be 256", longName,
       {std::string(251, 'a') + ".000"},
       {},
       "The name \"" + ShortenPath(std::string(251, 'a') + "_.exe") +
           "\" is too long for the file system (256 characters, at most 255)"},
      {"a folder named like a later part", "movie.avi", {"movie.000"}, {"movie.002"},
       "A folder named \"movie.002\" is in the save folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveTree(data_);
    CreateDirectoryA(data_.c_str(), nullptr);
    WriteBytes(data_ + c.source, RandomBytes(300 * KiB, 38));
    for (const std::string& f : c.files) WriteBytes(data_ + f, "the user's");
    for (const std::string& f : c.folders) CreateDirectoryA((data_ + f).c_str(), nullptr);
    const auto before = Contents(data_);
    Start();
    ChooseFile(data_ + c.source);
    StepUp();  // 3 parts
    rec_.Clear();
    form_->Button_VelkanClick(&form_->Button_Velkan);
    Pump();
    EXPECT_FALSE(form_->JobRunning());
    ASSERT_EQ(rec_.calls.size(), 1u) << "one message, no question first";
    EXPECT_EQ(rec_.calls[0].kind, TDialogRecorder::kMessage);
    EXPECT_EQ(rec_.calls[0].text.find(c.messageStart), 0u) << rec_.calls[0].text;
    EXPECT_EQ(Contents(data_), before) << "something was written";
    EXPECT_EQ(form_->ClientHeight(), 164);
    form_.reset();
  }
}

TEST_F(MainFormTest, LiteralPathOnTheCommandLineIsTakenAndSplit) {
  const std::string data = RandomBytes(300 * KiB, 39);
  WriteBytes(data_ + "movie.avi", data);
  const std::string literal = "\\\\?\\" + data_ + "movie.avi";
  const std::vector<std::string> files =
      CommandLineFiles((L"Velkan.exe \"" + Widen(literal) + L"\"").c_str());
  ASSERT_EQ(files, std::vector<std::string>{literal});
  Start();
  rec_.Clear();
  form_->OpenCommandLineFiles(files);
  EXPECT_TRUE(Messages().empty()) << Messages().front();
  EXPECT_EQ(form_->SourcePath(), literal);
  EXPECT_EQ(form_->Edit_OldSize.Text(), "300");
  StepUp();
  ASSERT_TRUE(SplitAndWait());
  EXPECT_EQ(Messages(), std::vector<std::string>{"Done !!"});
  EXPECT_EQ(ReadOrEmpty(data_ + "movie.002"), data.substr(256 * KiB));
  EXPECT_TRUE(RebuildWithPackage(data_, "movie_.exe", {"movie.000", "movie.001", "movie.002"},
                                 "movie.avi", root_ + "rebuilt\\") == data);
  // Dropped, it is taken the same way.
  form_->FormDropFiles(form_.get(), {literal});
  EXPECT_EQ(form_->SourcePath(), literal);
}

TEST_F(MainFormTest, NameWithAnUnpairedSurrogateIsRefusedNotTakenForAnother) {
  // "a\xD800b.bin" has no UTF-8 form; a file whose name has U+FFFD in its place exists and
  // must not be taken for it.
  const std::wstring lone = Widen(data_) + L"a" + std::wstring(1, wchar_t(0xD800)) + L"b.bin";
  WriteBytes(data_ + "a\xEF\xBF\xBD" "b.bin", RandomBytes(300 * KiB, 40));
  const std::string expected = InexactNameMessage(NarrowName(lone));
  EXPECT_NE(expected.find("not valid Unicode"), std::string::npos);
  struct Case {
    const char* name;
    std::function<void(TForm1&)> give;
  } cases[] = {
      {"command line",
       [&](TForm1& f) {
         f.OpenCommandLineFiles(CommandLineFiles((L"Velkan.exe \"" + lone + L"\"").c_str()));
       }},
      {"drop", [&](TForm1& f) { f.FormDropFiles(&f, {NarrowName(lone)}); }},
      {"open dialog",
       [&](TForm1& f) {
         rec_.openAnswers.push_back(NarrowName(lone));  // as the dialog returns it
         f.Button_OpenFileClick(&f.Button_OpenFile);
       }},
      {"folder chooser",
       [&](TForm1& f) {
         rec_.openAnswers.push_back(NarrowName(lone + L"\\Select Directory"));
         f.Button_SavePathClick(&f.Button_SavePath);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    const std::string folderBefore = form_->SaveFolder();
    rec_.Clear();
    c.give(*form_);
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              std::string(c.name) == "folder chooser"
                                  ? InexactNameMessage(NarrowName(lone + L"\\"))
                                  : expected});
    EXPECT_EQ(form_->SourcePath(), "");
    EXPECT_EQ(form_->Edit_SourceFile.Text(), "");
    EXPECT_EQ(form_->SaveFolder(), folderBefore);
    form_.reset();
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Re-assembly from the window: a package, a checksum file or a first part chosen, dropped or
// named on the command line

namespace {

FILETIME LastWrite(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &data);
  return data.ftLastWriteTime;
}

// Changes one byte in the middle of a file.
void Damage(const std::string& path) {
  std::string bytes = ReadOrEmpty(path);
  bytes[bytes.size() / 2] ^= 0x5A;
  WriteBytes(path, bytes);
}

}  // namespace

class ReassemblyTest : public MainFormTest {
 public:
  // movie.avi (300 KiB + 5) split by the window into three parts with its package and
  // checksum file; the original then removed, as on the receiver's machine.
  void MakeSet() {
    WritePrivateProfileStringA("Preferences", "ChecksumFile", "1", ini_.c_str());
    original_ = RandomBytes(300 * KiB + 5, 50);
    WriteBytes(data_ + "movie.avi", original_);
    // A time long past (on a 2-second step, which is what the package keeps), so that restoring
    // it shows.
    FILETIME t = {0xf65a0000, 0x1d4f54c};
    {
      HANDLE h = CreateFileW(Widen(data_ + "movie.avi").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                             OPEN_EXISTING, 0, nullptr);
      SetFileTime(h, nullptr, nullptr, &t);
      CloseHandle(h);
    }
    originalTime_ = LastWrite(data_ + "movie.avi");
    Start();
    ChooseFile(data_ + "movie.avi");
    StepUp();
    ASSERT_TRUE(SplitAndWait());
    ASSERT_EQ(NamesIn(data_), (std::vector<std::string>{"movie.000", "movie.001", "movie.002",
                                                     "movie.avi", "movie.sfv", "movie_.exe"}));
    ASSERT_TRUE(DeleteFileW(Widen(data_ + "movie.avi").c_str()));
    rec_.Clear();
  }

  // Drops the file on the window, answers the dialogs in order and waits for the job.
  void DropAndWait(const std::string& path, std::vector<TModalResult> answers) {
    rec_.Clear();
    rec_.dlgAnswers.assign(answers.begin(), answers.end());
    form_->FormDropFiles(form_.get(), {path});
    ASSERT_TRUE(PumpUntil([this] { return !form_->JobRunning(); }));
  }

  std::vector<std::string> Questions() const { return rec_.Texts(TDialogRecorder::kMessageDlg); }

  std::string original_;
  FILETIME originalTime_ = {};
};

TEST_F(ReassemblyTest, WithItsPackageThePartsAreCheckedAndTheOriginalRebuiltWithItsTime) {
  MakeSet();
  std::vector<int> positions;
  form_->ProgressBar1.OnMessage = [&](UINT msg, WPARAM w, LPARAM, LRESULT&) {
    if (msg == PBM_SETPOS) positions.push_back(static_cast<int>(w));
    return false;
  };
  DropAndWait(data_ + "movie_.exe", {mrYes});
  ASSERT_EQ(Questions().size(), 1u);
  EXPECT_EQ(Questions()[0],
            "\"movie_.exe\" belongs to a set of 3 parts (each part checked against the joiner "
            "package \"movie_.exe\").\r\rRe-assemble \"movie.avi\" from its parts ?\r\rYes: "
            "re-assemble it in the parts' folder.\rNo: split \"movie_.exe\" itself, as usual.");
  EXPECT_EQ(rec_.calls[0].defaultButton, mbYes) << "re-assembly is the default";
  EXPECT_EQ(rec_.calls[0].buttons, static_cast<TMsgDlgButtons>(mbYes | mbNo | mbCancel));
  EXPECT_EQ(Messages(), std::vector<std::string>{"File fully re-assembled: " + data_ +
                                                 "movie.avi !!"});
  EXPECT_TRUE(ReadOrEmpty(data_ + "movie.avi") == original_);
  const FILETIME rebuiltTime = LastWrite(data_ + "movie.avi");
  EXPECT_EQ(CompareFileTime(&originalTime_, &rebuiltTime), 0);
  EXPECT_EQ(positions.front(), 0);
  EXPECT_EQ(positions.back(), 100);
  EXPECT_EQ(form_->ClientHeight(), 164);

  // A damaged part: named, and nothing changed (the file rebuilt before stays as it was).
  ASSERT_TRUE(DeleteFileW(Widen(data_ + "movie.avi").c_str()));
  Damage(data_ + "movie.001");
  const std::vector<std::string> before = NamesIn(data_);
  DropAndWait(data_ + "movie_.exe", {mrYes});
  EXPECT_EQ(Messages(), std::vector<std::string>{"The re-assembly failed: This part is damaged; "
                                                 "copy it again: movie.001. Nothing was changed !!"});
  EXPECT_EQ(NamesIn(data_), before);
  for (auto& [name, control] : BusyList(*form_)) EXPECT_TRUE(control->Enabled()) << name;
}

TEST_F(ReassemblyTest, WithOnlyItsChecksumFileThePartsAreCheckedByIt) {
  MakeSet();
  ASSERT_TRUE(DeleteFileW(Widen(data_ + "movie_.exe").c_str()));
  // Chosen through the open-file dialog.
  rec_.dlgAnswers.push_back(mrYes);
  ChooseFile(data_ + "movie.sfv");
  ASSERT_TRUE(PumpUntil([this] { return !form_->JobRunning(); }));
  ASSERT_EQ(Questions().size(), 1u);
  EXPECT_NE(Questions()[0].find("checked against the checksum file \"movie.sfv\""),
            std::string::npos)
      << Questions()[0];
  EXPECT_EQ(Messages(), std::vector<std::string>{"File fully re-assembled: " + data_ +
                                                 "movie.avi !!"});
  EXPECT_TRUE(ReadOrEmpty(data_ + "movie.avi") == original_);
  EXPECT_EQ(form_->SourcePath(), data_ + "movie.avi") << "the list is not taken for splitting";

  // Damaged parts: all named; the existing movie.avi replaced only after a yes, and not at all
  // when a part is damaged.
  Damage(data_ + "movie.000");
  Damage(data_ + "movie.002");
  const auto before = Contents(data_);
  DropAndWait(data_ + "movie.000", {mrYes, mrYes});
  ASSERT_EQ(Questions().size(), 2u);
  EXPECT_EQ(Questions()[1], "This file is already in the parts' folder and will be replaced by "
                            "the re-assembled one: movie.avi. Replace it ?");
  EXPECT_EQ(Messages(), std::vector<std::string>{
                            "The re-assembly failed: These parts are damaged; copy them again: "
                            "movie.000, movie.002. Nothing was changed !!"});
  EXPECT_TRUE(Contents(data_) == before);
}

TEST_F(ReassemblyTest, WithNeitherOnlySizesAreCheckedAfterAWarningAndAQuestion) {
  MakeSet();
  ASSERT_TRUE(DeleteFileW(Widen(data_ + "movie_.exe").c_str()));
  ASSERT_TRUE(DeleteFileW(Widen(data_ + "movie.sfv").c_str()));
  // "No" to the warning: nothing written.
  DropAndWait(data_ + "movie.000", {mrYes, mrNo});
  ASSERT_EQ(Questions().size(), 2u);
  EXPECT_EQ(rec_.calls[1].type, mtWarning);
  EXPECT_EQ(rec_.calls[1].defaultButton, mbNo);
  EXPECT_NE(Questions()[1].find("only their sizes were checked"), std::string::npos);
  EXPECT_EQ(NamesIn(data_), (std::vector<std::string>{"movie.000", "movie.001", "movie.002"}));
  // "Yes": rebuilt under the parts' name (the original's extension travelled only in the
  // package and the checksum file).
  DropAndWait(data_ + "movie.000", {mrYes, mrYes});
  EXPECT_EQ(Messages(), std::vector<std::string>{"File fully re-assembled: " + data_ + "movie !!"});
  EXPECT_TRUE(ReadOrEmpty(data_ + "movie") == original_);

  // A part cut short in the middle of the set does not fit: named as not one set, nothing
  // written.
  ASSERT_TRUE(DeleteFileW(Widen(data_ + "movie").c_str()));
  WriteBytes(data_ + "movie.001", ReadOrEmpty(data_ + "movie.001").substr(0, 1000));
  DropAndWait(data_ + "movie.000", {mrYes});
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("not all from one split"), std::string::npos) << Messages()[0];
  EXPECT_EQ(NamesIn(data_), (std::vector<std::string>{"movie.000", "movie.001", "movie.002"}));
}

TEST_F(ReassemblyTest, SetNumberedFromOneWithAnotherToolsChecksumFile) {
  Start();
  const std::string a = RandomBytes(100 * KiB, 51), b = RandomBytes(100 * KiB, 52),
                    c = RandomBytes(7 * KiB, 53);
  WriteBytes(data_ + "backup.7z.001", a);
  WriteBytes(data_ + "backup.7z.002", b);
  WriteBytes(data_ + "backup.7z.003", c);
  // Without a checksum file: sizes only, then rebuilt as backup.7z.
  DropAndWait(data_ + "backup.7z.001", {mrYes, mrYes});
  ASSERT_EQ(Questions().size(), 2u);
  EXPECT_NE(Questions()[0].find("a set of 3 parts"), std::string::npos) << Questions()[0];
  EXPECT_TRUE(ReadOrEmpty(data_ + "backup.7z") == a + b + c);
  ASSERT_TRUE(DeleteFileW(Widen(data_ + "backup.7z").c_str()));

  // Another tool's list (lower case, LF line ends) beside them: each part checked against it.
  auto crc = [](const std::string& s) {
    char hex[9];
    snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(Crc32Update(0, s.data(), s.size())));
    return std::string(hex);
  };
  WriteBytes(data_ + "backup.7z.sfv", "; made by another tool\nbackup.7z.001 " + crc(a) +
                                         "\nbackup.7z.002 " + crc(b) + "\nbackup.7z.003 " +
                                         crc(c) + "\n");
  Damage(data_ + "backup.7z.002");
  DropAndWait(data_ + "backup.7z.001", {mrYes});
  EXPECT_NE(Questions()[0].find("checksum file \"backup.7z.sfv\""), std::string::npos);
  EXPECT_EQ(Messages(), std::vector<std::string>{"The re-assembly failed: This part is damaged; "
                                                 "copy it again: backup.7z.002. Nothing was "
                                                 "changed !!"});
  EXPECT_FALSE(Exists(data_ + "backup.7z"));
  WriteBytes(data_ + "backup.7z.002", b);
  DropAndWait(data_ + "backup.7z.001", {mrYes});
  EXPECT_TRUE(ReadOrEmpty(data_ + "backup.7z") == a + b + c);

  // A list naming a target outside the folder, a device, one of its own parts or itself is no
  // set: split as usual (the rebuilt file would replace that part or list).
  for (const char* target : {"..\\backup.7z", "CON.7z", "BACKUP.7z.002", "backup.7z.sfv"}) {
    SCOPED_TRACE(target);
    WriteBytes(data_ + "backup.7z.sfv", std::string("; Parts of \"") + target +
                                           "\" split by Velkan: 3 parts, 211968 bytes\r\n"
                                           "backup.7z.001 " + crc(a) + "\r\nbackup.7z.002 " +
                                           crc(b) + "\r\nbackup.7z.003 " + crc(c) + "\r\n");
    DropAndWait(data_ + "backup.7z.sfv", {});
    EXPECT_TRUE(Questions().empty());
    EXPECT_EQ(form_->SourcePath(), data_ + "backup.7z.sfv");
  }

  // The second part of a set numbered from .000 is no first part: split as usual, no question.
  WriteBytes(data_ + "x.000", a);
  WriteBytes(data_ + "x.001", b);
  DropAndWait(data_ + "x.001", {});
  EXPECT_TRUE(Questions().empty());
  EXPECT_EQ(form_->SourcePath(), data_ + "x.001");
}

TEST_F(ReassemblyTest, SplitInsteadTakesTheChosenFileAsUsualAndCancelDoesNothing) {
  MakeSet();
  DropAndWait(data_ + "movie.000", {mrCancel});
  EXPECT_EQ(form_->SourcePath(), data_ + "movie.avi") << "the file split before stays chosen";
  EXPECT_TRUE(Messages().empty());
  DropAndWait(data_ + "movie.000", {mrNo});
  EXPECT_EQ(form_->SourcePath(), data_ + "movie.000");
  EXPECT_EQ(form_->Edit_OldSize.Text(), "128");
  EXPECT_FALSE(Exists(data_ + "movie.avi"));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ReassemblyTest, PackageNamedOnTheCommandLineIsOfferedForReassembly) {
  MakeSet();
  rec_.dlgAnswers.push_back(mrYes);
  form_->OpenCommandLineFiles({data_ + "movie_.exe"});
  ASSERT_TRUE(PumpUntil([this] { return !form_->JobRunning(); }));
  EXPECT_EQ(Questions().size(), 1u);
  EXPECT_EQ(Messages(), std::vector<std::string>{"File fully re-assembled: " + data_ +
                                                 "movie.avi !!"});
  EXPECT_TRUE(ReadOrEmpty(data_ + "movie.avi") == original_);

  // As the joiner does, a hidden file of the target's name is not replaced.
  WriteBytes(data_ + "movie.avi", "the user's own");
  ASSERT_TRUE(SetFileAttributesW(Widen(data_ + "movie.avi").c_str(), FILE_ATTRIBUTE_HIDDEN));
  DropAndWait(data_ + "movie_.exe", {mrYes});
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("read-only, hidden or system"), std::string::npos) << Messages()[0];
  EXPECT_EQ(ReadOrEmpty(data_ + "movie.avi"), "the user's own");
  SetFileAttributesW(Widen(data_ + "movie.avi").c_str(), FILE_ATTRIBUTE_NORMAL);
}
