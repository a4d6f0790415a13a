// The main window while a job runs: the Cancel button and Escape, the questions that pause the
// job, a question the job's end overtakes, the bar from zero after a failure, and the free-space
// check before a split or a re-assembly.
#include "splitter/ui/MainFormSystem.h"
#include "tests/ui/main_form_fixture.h"

namespace {

// Presses the mouse in the middle of a control, as a user does.
void ClickControl(HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  MouseInput(MOUSEEVENTF_MOVE, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  Pump();
  MouseInput(MOUSEEVENTF_LEFTDOWN);
  Pump();
  MouseInput(MOUSEEVENTF_LEFTUP);
  Pump();
}

class JobTest : public MainFormTest {
 public:
  // A 1 MiB file in 8 parts of 128 KiB, split slowly (each write after the second part waits
  // slowMs): the job is still running when the test acts.
  void StartSlowSplit(int slowMs) {
    WriteBytes(data_ + "big.bin", RandomBytes(1024 * KiB, 51));
    Start();
    ChooseFile(data_ + "big.bin");
    StepUp();
    ASSERT_EQ(form_->Edit_NumParts.Text(), "8");
    rec_.Clear();
    g_slowAfter = 2 * 128 * KiB;
    g_slowed = false;
    g_slowMs = slowMs;
    engine::SetWriteFileSeam(SlowWrite);
    form_->Button_VelkanClick(&form_->Button_Velkan);
    ASSERT_TRUE(PumpUntil([] { return g_slowed.load(); }));
  }

  void TearDown() override {
    engine::SetWriteFileSeam(nullptr);
    g_slowMs = 20;
    SetVolumeSpaceSeam(nullptr);
    MainFormTest::TearDown();
  }

  // While the question is open: the job is paused and the parts on disk do not grow.
  void ExpectPausedWhileAsked() {
    rec_.onCall = [this](const TDialogRecorder::Call& call) {
      if (call.kind != TDialogRecorder::kMessageDlg) return;
      questionSeen_ = true;
      pausedWhileAsked_ = form_->JobPaused();
      const size_t before = NamesIn(data_).size();
      Sleep(600);  // four slow writes' time
      filesGrewWhileAsked_ = NamesIn(data_).size() != before;
    };
  }

  bool questionSeen_ = false;
  bool pausedWhileAsked_ = false;
  bool filesGrewWhileAsked_ = true;
};

TEST_F(JobTest, CancelByMouseOrEscapeAsksPausedAndYesLeavesTheFolderAsItWas) {
  struct Case {
    const char* name;
    bool escape;  // else a click on the split button, now "Cancel"
  } cases[] = {{"mouse", false}, {"Escape", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmptyData();
    StartSlowSplit(150);
    EXPECT_EQ(form_->Button_Velkan.Caption(), "Cancel");
    ExpectPausedWhileAsked();
    if (c.escape) {
      SetForegroundWindow(form_->Handle());
      keyinput::Press(form_->Handle(), VK_ESCAPE, false, Pump);
    } else {
      ClickControl(form_->Button_Velkan.Handle());
    }
    ASSERT_TRUE(PumpUntil([this] { return !form_->JobRunning(); }));
    rec_.onCall = nullptr;
    EXPECT_TRUE(questionSeen_);
    EXPECT_TRUE(pausedWhileAsked_);
    EXPECT_FALSE(filesGrewWhileAsked_) << "the job went on writing while asked";
    EXPECT_EQ(rec_.Texts(TDialogRecorder::kMessageDlg),
              std::vector<std::string>{"Stop the split ? What it has written will be removed."});
    const std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].find("The split was stopped.\rRemoved: "), 0u) << messages[0];
    EXPECT_EQ(NamesIn(data_), std::vector<std::string>{"big.bin"});
    EXPECT_TRUE(form_->Visible());
    EXPECT_EQ(form_->ClientHeight(), 164);
    EXPECT_EQ(form_->ProgressBar1.Position(), 0);
    EXPECT_EQ(form_->Button_Velkan.Caption(), "Split file ...");
    form_.reset();
  }
}

TEST_F(JobTest, AltF4PausesTheSplitAndNoResumesItToDoneWithTheSummaryLine) {
  StartSlowSplit(150);
  ExpectPausedWhileAsked();
  rec_.dlgAnswers.push_back(mrNo);
  SetForegroundWindow(form_->Handle());
  keyinput::PressWithAlt(form_->Handle(), VK_F4, Pump);
  ASSERT_TRUE(questionSeen_);
  EXPECT_TRUE(pausedWhileAsked_);
  EXPECT_FALSE(filesGrewWhileAsked_) << "the job went on writing while asked";
  EXPECT_FALSE(form_->JobPaused()) << "No resumes it";
  g_slowMs = 5;
  ASSERT_TRUE(PumpUntil([this] { return !form_->JobRunning(); }));
  rec_.onCall = nullptr;
  EXPECT_EQ(Messages(), std::vector<std::string>{"Done !!"});
  EXPECT_TRUE(form_->Visible());
  EXPECT_EQ(NamesIn(data_).size(), 10u);  // the file, 8 parts, the package
  EXPECT_EQ(form_->Label_progress.Caption(),
            "8 parts of 128 Kb, big_.exe in " + ShortenPath(data_));
  EXPECT_EQ(form_->ProgressBar1.Position(), 100);
}

TEST_F(JobTest, TheLineShowsTheJobAsItGoesAndTheTitleItsPercentage) {
  StartSlowSplit(100);
  const std::string idleTitle = "Main_form_job_test";
  std::vector<std::string> lines;
  ASSERT_TRUE(PumpUntil([&] {
    form_->UpdateJobView();
    const std::string line = form_->Label_progress.Caption();
    if (lines.empty() || lines.back() != line) lines.push_back(line);
    return line.find("part 6 of 8") != std::string::npos;
  }));
  // "NN %   part n of 8   speed" with a growing percentage.
  ASSERT_GE(lines.size(), 2u);
  for (const std::string& line : lines) {
    EXPECT_NE(line.find(" %   part "), std::string::npos) << line;
    EXPECT_NE(line.find(" of 8   "), std::string::npos) << line;
    EXPECT_NE(line.find("/s"), std::string::npos) << line;
  }
  const int percent = form_->ProgressBar1.Position();
  EXPECT_GT(percent, 0);
  EXPECT_EQ(Application.Title().find(std::to_string(percent) + " % - "), 0u) << Application.Title();
  g_slowMs = 1;
  ASSERT_TRUE(PumpUntil([this] { return !form_->JobRunning(); }));
  EXPECT_EQ(Application.Title().find(" % - "), std::string::npos) << "the title kept a percentage";
}

// The package written slowly: the question opens while the job is past its last pause, and the
// job ends before it is answered.
TEST_F(JobTest, AQuestionTheEndOvertakesIsAnsweredByWhatHappened) {
  WriteBytes(data_ + "movie.avi", RandomBytes(300 * KiB, 52));
  Start();
  ChooseFile(data_ + "movie.avi");
  StepUp();
  rec_.Clear();
  g_slowAfter = 300 * KiB + 1;  // the parts at full speed, then the package
  g_slowed = false;
  g_slowMs = 300;
  engine::SetWriteFileSeam(SlowWrite);
  form_->Button_VelkanClick(&form_->Button_Velkan);
  ASSERT_TRUE(PumpUntil([] { return g_slowed.load(); }));
  bool endedWhileAsked = false;
  rec_.onCall = [&](const TDialogRecorder::Call& call) {
    if (call.kind != TDialogRecorder::kMessageDlg) return;
    // The end arrives while the box is open, as the box's own loop would dispatch it.
    endedWhileAsked = PumpUntil([this] { return !form_->JobRunning(); }, 10000);
  };
  form_->Close();  // "Stop the split and close Velkan ?" answered Yes
  Pump();
  rec_.onCall = nullptr;
  ASSERT_TRUE(endedWhileAsked);
  // The split had finished: it is not said to be removed, and the window does not close.
  EXPECT_EQ(Messages(), std::vector<std::string>{"Done !!"});
  EXPECT_TRUE(form_->Visible());
  EXPECT_EQ(NamesIn(data_).size(), 5u);  // the file, 3 parts, the package
  EXPECT_FALSE(form_->Label_progress.Caption().empty());
}

TEST_F(JobTest, AfterAFailureTheBarIsBackAtZeroAndTheNextSplitStartsFromIt) {
  WriteBytes(data_ + "movie.avi", RandomBytes(300 * KiB, 53));
  Start();
  ChooseFile(data_ + "movie.avi");
  StepUp();
  // The disk fills after two of three parts.
  g_slowAfter = 0;
  g_slowed = false;
  static std::atomic<int64_t> left{0};
  left = 256 * KiB;
  engine::SetWriteFileSeam([](HANDLE h, LPCVOID p, DWORD n, LPDWORD done, LPOVERLAPPED o) WINAPI -> BOOL {
    if ((left -= n) < 0) {
      if (done) *done = 0;
      SetLastError(ERROR_DISK_FULL);
      return FALSE;
    }
    return ::WriteFile(h, p, n, done, o);
  });
  rec_.Clear();
  ASSERT_TRUE(SplitAndWait());
  engine::SetWriteFileSeam(nullptr);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].find("The split failed: "), 0u);
  EXPECT_EQ(form_->ProgressBar1.Position(), 0);
  std::vector<int> positions;
  RecordBarPositions(&positions);
  rec_.Clear();
  ASSERT_TRUE(SplitAndWait());
  EXPECT_EQ(Messages(), std::vector<std::string>{"Done !!"});
  ASSERT_FALSE(positions.empty());
  EXPECT_EQ(positions.front(), 0);
}

// The free space the seam reports, over the system's query for the real check.
int64_t g_free = 0;
bool SmallVolume(const std::string&, int64_t& freeBytes, int64_t& cluster) {
  freeBytes = g_free;
  cluster = 4096;
  return true;
}

TEST_F(JobTest, ASplitThatDoesNotFitIsRefusedBeforeAnythingIsWritten) {
  WritePrivateProfileStringA("Preferences", "RecoveryParts", "2", ini_.c_str());
  WriteBytes(data_ + "movie.avi", RandomBytes(300 * KiB, 54));
  Start();
  ChooseFile(data_ + "movie.avi");
  StepUp();  // 300 KiB in 3 parts + 2 recovery parts of 128 KiB: 556 KiB, and the package
  // The system's own answer for the test folder: some free space, a cluster size.
  int64_t realFree = -1, realCluster = -1;
  ASSERT_TRUE(VolumeSpace(data_, realFree, realCluster));
  EXPECT_GT(realFree, 0);
  struct Case {
    int64_t free;
    bool fits;
  } cases[] = {{560 * KiB, false}, {700 * KiB, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.free);
    g_free = c.free;
    SetVolumeSpaceSeam(SmallVolume);
    rec_.Clear();
    ASSERT_TRUE(SplitAndWait());
    const std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    if (c.fits) {
      EXPECT_EQ(messages[0], "Done !!");
      EXPECT_TRUE(Exists(data_ + "movie.rec2"));
    } else {
      EXPECT_EQ(messages[0].find("There is not enough free space in \"" + data_ +
                                 "\": the split needs "),
                0u)
          << messages[0];
      EXPECT_NE(messages[0].find("Kb, the volume has 560 Kb free. Nothing was written !!"),
                std::string::npos)
          << messages[0];
      EXPECT_EQ(NamesIn(data_), std::vector<std::string>{"movie.avi"});
      EXPECT_FALSE(form_->JobRunning());
      EXPECT_EQ(form_->ClientHeight(), 164);
    }
  }
}

TEST_F(JobTest, AReassemblyThatDoesNotFitIsRefusedBeforeAnythingIsWritten) {
  const std::string data = RandomBytes(300 * KiB, 55);
  ASSERT_TRUE(SplitNewFile("movie.avi", data));
  DeleteFileW(WinPath(data_ + "movie.avi").c_str());
  const auto before = Contents(data_);
  g_free = 200 * KiB;
  SetVolumeSpaceSeam(SmallVolume);
  rec_.Clear();
  rec_.dlgAnswers.push_back(mrYes);  // re-assemble
  form_->FormDropFiles(form_.get(), {data_ + "movie_.exe"});
  Pump();
  EXPECT_FALSE(form_->JobRunning());
  const std::vector<std::string> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].find("There is not enough free space in \"" + data_ +
                             "\": the re-assembly needs 300 Kb, the volume has 200 Kb free."),
            0u)
      << messages[0];
  EXPECT_EQ(Contents(data_), before);
}

TEST_F(JobTest, AReassemblyInTheWindowShowsItsLineAndTitleToo) {
  const std::string data = RandomBytes(1024 * KiB, 56);
  ASSERT_TRUE(SplitNewFile("big.bin", data));  // 8 parts of 128 KiB and the package
  DeleteFileW(WinPath(data_ + "big.bin").c_str());
  rec_.Clear();
  rec_.dlgAnswers.push_back(mrYes);  // re-assemble
  g_slowAfter = 2 * 128 * KiB;
  g_slowed = false;
  g_slowMs = 100;
  engine::SetWriteFileSeam(SlowWrite);
  form_->FormDropFiles(form_.get(), {data_ + "big_.exe"});
  ASSERT_TRUE(form_->JobRunning());
  ASSERT_TRUE(PumpUntil([] { return g_slowed.load(); }));
  form_->UpdateJobView();
  const std::string line = form_->Label_progress.Caption();
  EXPECT_NE(line.find(" %   part "), std::string::npos) << line;
  EXPECT_NE(line.find(" of 8   "), std::string::npos) << line;
  EXPECT_NE(Application.Title().find(" % - "), std::string::npos) << Application.Title();
  g_slowMs = 1;
  ASSERT_TRUE(PumpUntil([this] { return !form_->JobRunning(); }));
  EXPECT_EQ(Messages(), std::vector<std::string>{"File fully re-assembled: " + data_ + "big.bin !!"});
  EXPECT_TRUE(ReadOrEmpty(data_ + "big.bin") == data);
  EXPECT_EQ(Application.Title().find(" % - "), std::string::npos) << "the title kept a percentage";
  EXPECT_EQ(form_->ClientHeight(), 164);
}

}  // namespace
