// The main window: Safe split (files Velkan did not write are replaced only after a yes), splits
// that do not finish, and re-assembly from the window.
#include <algorithm>
#include <functional>

#include "tests/ui/main_form_fixture.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Safe split: files that Velkan did not write are replaced only after a yes

TEST_F(MainFormTest, UsersVolumesNamedLikeThePartsAreReplacedOnlyAfterYes) {
  struct Case {
    const char* press;
    bool replaced;
  } cases[] = {{"&No", false}, {"&Yes", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.press);
    EmptyData();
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
    // Replaced: the window shows what was written below the bar; not: it stayed idle.
    EXPECT_EQ(form_->ClientHeight(), c.replaced ? TForm1::kBusyClientHeight : 164);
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
    EmptyData();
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
    EmptyData();
    const std::string second = RandomBytes(500 * KiB, 44);
    ASSERT_TRUE(SplitNewFile("movie.avi", second, c.firstBatch));  // 4 parts of 128 KiB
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
    EmptyData();
    const std::string data = RandomBytes(1024 * KiB, 33);
    ASSERT_TRUE(SplitNewFile("big.bin", data));  // 8 parts of 128 KiB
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
  for (const SplitMethod& c : kSplitMethods) {
    SCOPED_TRACE(c.name);
    EmptyData();
    const std::string data = RandomBytes(1000 * KiB, 34);
    ASSERT_TRUE(SplitNewFile("big.bin", data, c.batch));  // 8 parts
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
    EmptyData();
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
  ASSERT_TRUE(SplitNewFile("download.bin", data));  // an earlier set of this file: 8 parts
  rec_.Clear();
  g_growing = data_ + "download.bin";
  g_writesUntilAppend = 3;  // in part 2 (one write per part)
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
    EmptyData();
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

TEST_F(ReassemblyTest, MissingPartsAreNamedBeforeAnythingIsWritten) {
  MakeSet();
  const auto set = Contents(data_);
  const struct {
    std::vector<std::string> removed;
    std::string message;
  } cases[] = {
      {{"movie.002"},
       "This part is missing from the folder \"" + data_ +
           "\": movie.002. All parts must be in one folder !!"},
      {{"movie.000", "movie.001"},
       "These parts are missing from the folder \"" + data_ +
           "\": movie.000, movie.001. All parts must be in one folder !!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    for (const auto& [name, bytes] : set) WriteBytes(data_ + name, bytes);
    for (const std::string& name : c.removed)
      ASSERT_TRUE(DeleteFileW(Widen(data_ + name).c_str()));
    const auto before = Contents(data_);
    DropAndWait(data_ + "movie_.exe", {mrYes});
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
    EXPECT_TRUE(Contents(data_) == before);
  }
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

// Sets as they arrive, through the window (dropped, the dialogs answered): a set that is not
// whole, or whose checksum file does not describe it, is refused with the reason and nothing is
// written (the file dropped is then the file to split, as usual); a checksum file's lines in
// another order give the set in the order of the parts' numbers. A package whose record is
// damaged (one bit of its signature) is a damaged package, even with an .sfv beside it. Sets
// that are whole are rebuilt exactly: Velkan's own, one of split -d (numbered from .000, sizes
// only) and a 7-Zip volume set (from .001).
TEST_F(ReassemblyTest, EachSetIsRebuiltExactlyOrRefusedWithTheReason) {
  MakeSet();
  const auto velkanSet = Contents(data_);
  auto crc = [](const std::string& bytes) {
    char hex[9];
    snprintf(hex, sizeof hex, "%08X",
             static_cast<unsigned>(Crc32Update(0, bytes.data(), bytes.size())));
    return std::string(hex);
  };
  // Another tool's set: `name`.000 ... of these contents (numbered from `first`), and the text
  // of an .sfv listing them in this order.
  struct Other {
    std::vector<std::string> names, contents;
    std::string whole;
  };
  auto otherSet = [&](const std::string& base, int count, int first, size_t size) {
    Other o;
    for (int i = 0; i < count; ++i) {
      char number[16];
      snprintf(number, sizeof number, ".%03d", first + i);
      o.names.push_back(base + number);
      o.contents.push_back(RandomBytes(i + 1 < count ? size : size / 2 + 1, 60 + i));
      o.whole += o.contents.back();
    }
    return o;
  };
  auto sfvOf = [&](const Other& o, const std::vector<size_t>& order) {
    std::string text = "; made by another tool\n";
    for (size_t i : order) text += o.names[i] + " " + crc(o.contents[i]) + "\n";
    return text;
  };
  auto inOrder = [](size_t n) {
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    return order;
  };
  auto clear = [&] {
    for (const std::string& name : NamesIn(data_)) {
      const std::wstring path = Widen(data_ + name);
      if (!DeleteFileW(path.c_str())) RemoveDirectoryW(path.c_str());
    }
  };
  auto restoreVelkanSet = [&] {
    clear();
    for (const auto& [name, bytes] : velkanSet) WriteBytes(data_ + name, bytes);
  };
  auto writeOther = [&](const Other& o) {
    clear();
    for (size_t i = 0; i < o.names.size(); ++i) WriteBytes(data_ + o.names[i], o.contents[i]);
  };
  const Other gapSet = otherSet("movie", 5, 0, 1000);
  const Other volumes = otherSet("backup.7z", 3, 1, 2000);
  // 1,002 parts, the .sfv in the shell's order of "movie.[0-9]*": movie.1000 after movie.100.
  const Other many = otherSet("movie", 1002, 0, 5);
  std::vector<size_t> shellOrder = inOrder(many.names.size());
  std::sort(shellOrder.begin(), shellOrder.end(),
            [&](size_t a, size_t b) { return many.names[a] < many.names[b]; });
  ASSERT_EQ(many.names[shellOrder[101]], "movie.1000");

  const struct Row {
    const char* what;
    std::function<void()> setUp;
    std::string dropped;
    std::vector<TModalResult> answers;
    std::string refusal;  // the message's start; empty: rebuilt
    std::string target;   // rebuilt as this, with these bytes
    std::string bytes;
  } rows[] = {
      {"Velkan's own set with its package", restoreVelkanSet, "movie_.exe", {mrYes}, "",
       "movie.avi", original_},
      {"Velkan's .sfv with two lines swapped",
       [&] {
         restoreVelkanSet();
         DeleteFileW(Widen(data_ + "movie_.exe").c_str());
         std::string sfv = velkanSet.at("movie.sfv");
         const size_t a = sfv.find("movie.000"), b = sfv.find("movie.002");
         const std::string lineA = sfv.substr(a, 20), lineB = sfv.substr(b, 20);
         sfv.replace(b, 20, lineA);
         sfv.replace(a, 20, lineB);
         WriteBytes(data_ + "movie.sfv", sfv);
       },
       "movie.sfv", {mrYes}, "", "movie.avi", original_},
      {"a bit of the package's record signature flipped, a part damaged, the .sfv beside",
       [&] {
         restoreVelkanSet();
         std::string package = velkanSet.at("movie_.exe");
         package[package.rfind("OrvikCRC") + 2] ^= 0x01;
         WriteBytes(data_ + "movie_.exe", package);
         Damage(data_ + "movie.001");
       },
       "movie.000", {}, "The joiner package \"movie_.exe\" is damaged: its integrity record "
       "does not match it"},
      {"a split -d set", [&] { writeOther(gapSet); }, "movie.000", {mrYes, mrYes}, "", "movie",
       gapSet.whole},
      {"a split -d set with a gap",
       [&] {
         writeOther(gapSet);
         DeleteFileW(Widen(data_ + "movie.002").c_str());
       },
       "movie.000", {}, "\"movie.002\" is missing; \"movie.003\" and 1 more part follow it."},
      {"a folder named like a part",
       [&] {
         writeOther(gapSet);
         DeleteFileW(Widen(data_ + "movie.002").c_str());
         CreateDirectoryW(Widen(data_ + "movie.002").c_str(), nullptr);
       },
       "movie.000", {}, "\"movie.002\" is missing (a folder has its name); \"movie.003\" and 1 "
       "more part follow it."},
      {"another tool's .sfv without the line of a middle part",
       [&] {
         writeOther(gapSet);
         WriteBytes(data_ + "movie.sfv", sfvOf(gapSet, {0, 1, 3, 4}));
       },
       "movie.sfv", {}, "The checksum file \"movie.sfv\" does not list \"movie.002\""},
      {"another tool's .sfv without the line of the last part",
       [&] {
         writeOther(gapSet);
         WriteBytes(data_ + "movie.sfv", sfvOf(gapSet, {0, 1, 2, 3}));
       },
       "movie.sfv", {}, "The checksum file \"movie.sfv\" does not list the part \"movie.004\""},
      {"another tool's .sfv with a line twice",
       [&] {
         writeOther(gapSet);
         WriteBytes(data_ + "movie.sfv", sfvOf(gapSet, {0, 1, 1, 2, 3, 4}));
       },
       "movie.sfv", {}, "The checksum file \"movie.sfv\" lists part \"movie.001\" twice."},
      {"an .sfv of 1,002 parts in the shell's order",
       [&] {
         writeOther(many);
         WriteBytes(data_ + "movie.sfv", sfvOf(many, shellOrder));
       },
       "movie.sfv", {mrYes}, "", "movie", many.whole},
      {"a 7-Zip volume set", [&] { writeOther(volumes); }, "backup.7z.001", {mrYes, mrYes}, "",
       "backup.7z", volumes.whole},
      {"an .sfv naming a file outside the folder",
       [&] {
         writeOther(gapSet);
         WriteBytes(data_ + "movie.sfv", sfvOf(gapSet, inOrder(5)) + "..\\movie.005 00000000\n");
       },
       "movie.sfv", {}, "The checksum file \"movie.sfv\" cannot describe a set of parts: Line 7 "
       "names \"..\\movie.005\", which is not a file name of the list's folder."},
      {"an .sfv naming a device",
       [&] {
         writeOther(gapSet);
         WriteBytes(data_ + "movie.sfv", "COM\xc2\xb9 00000000\n" + sfvOf(gapSet, inOrder(5)));
       },
       "movie.sfv", {}, "The checksum file \"movie.sfv\" cannot describe a set of parts: Line 1 "
       "names \"COM\xc2\xb9\", which Windows takes for a device, not a file."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    row.setUp();
    const auto before = Contents(data_);
    DropAndWait(data_ + row.dropped, row.answers);
    if (!row.refusal.empty()) {
      EXPECT_TRUE(Questions().empty()) << "a refused set asks nothing";
      ASSERT_EQ(Messages().size(), 1u);
      EXPECT_EQ(Messages()[0].substr(0, row.refusal.size()), row.refusal) << Messages()[0];
      EXPECT_TRUE(Contents(data_) == before) << "a refused set changes nothing";
      EXPECT_EQ(form_->SourcePath(), data_ + row.dropped) << "then it is the file to split";
    } else {
      EXPECT_EQ(Messages(), std::vector<std::string>{"File fully re-assembled: " + data_ +
                                                     row.target + " !!"});
      EXPECT_TRUE(ReadOrEmpty(data_ + row.target) == row.bytes) << "rebuilt wrong";
    }
  }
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
