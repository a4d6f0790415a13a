// The main window: splits that do not finish leave a clean folder; sets are Velkan's own by their
// content.
#include <algorithm>
#include <functional>

#include "tests/ui/main_form_fixture.h"

namespace {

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
