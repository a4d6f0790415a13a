// The main window's recovery parts: the preference in the preferences panel and Velkan.ini, the
// count of files it shows, the question before a batch split, and what a split leaves in the
// folder (recovery parts beside the parts, the package's record counting them, an older set's
// recovery parts removed by a re-split).
#include "splitter/engine/OwnOutputs.h"
#include "tests/ui/main_form_fixture.h"

namespace {

// The recovery parts a package's record counts; -1 when it is not a package Velkan wrote.
int PackageRecoveryParts(const std::string& path) {
  const std::string bytes = ReadOrEmpty(path);
  TPackageContents contents;
  if (!ReadOwnPackage(
          bytes.size(),
          [&bytes](uint64_t offset, uint32_t length) {
            return offset >= bytes.size() ? std::string() : bytes.substr(offset, length);
          },
          contents))
    return -1;
  return static_cast<int>(contents.recovery.size());
}

class RecoveryWindowTest : public MainFormTest {
 public:
  void SetPreference(const char* key, const char* value) {
    WritePrivateProfileStringA("Preferences", key, value, ini_.c_str());
  }

  // A file of 300 KiB chosen, at 128 KiB per part: 3 parts (in data_).
  void ChooseThreeParts() {
    WriteBytes(data_ + "movie.avi", RandomBytes(300 * KiB, 11));
    ChooseFile(data_ + "movie.avi");
    StepUp();
  }

  // Sets the recovery parts through the panel's bar and presses "ok".
  void ChooseRecoveryParts(int r) {
    form_->Button_PrefsClick(&form_->Button_Prefs);
    form_->ScrollBar_recovery.SetPosition(form_->ScrollBar_recovery.Max() - r);
    form_->Button_optionClick(&form_->Button_option_ok);
  }

  bool Has(const std::string& name) const { return Exists(data_ + name); }
};

TEST_F(RecoveryWindowTest, ThePreferenceIsReadShownSteppedAndSavedByOkOnly) {
  SetPreference("RecoveryParts", "3");
  TForm1& f = Start();
  EXPECT_EQ(f.Edit_recovery.Text(), "3");
  // The bar's up arrow (a lower position) adds one; it stops at 4.
  f.Button_PrefsClick(&f.Button_Prefs);
  f.ScrollBar_recovery.SetPosition(f.ScrollBar_recovery.Position() - 1);
  EXPECT_EQ(f.Edit_recovery.Text(), "4");
  f.ScrollBar_recovery.SetPosition(f.ScrollBar_recovery.Position() - 1);
  EXPECT_EQ(f.Edit_recovery.Text(), "4");
  f.Button_optionClick(&f.Button_option_cancel);
  EXPECT_EQ(IniValue(ini_, "Preferences", "RecoveryParts"), "3") << "cancel saves nothing";
  ChooseRecoveryParts(1);
  EXPECT_EQ(IniValue(ini_, "Preferences", "RecoveryParts"), "1");
  ChooseRecoveryParts(0);
  EXPECT_EQ(IniValue(ini_, "Preferences", "RecoveryParts"), "0");

  // The choice lies in the panel, its label beside its box, clear of the buttons.
  const TControl* inPanel[] = {&f.Label_recovery, &f.Edit_recovery, &f.ScrollBar_recovery};
  for (const TControl* c : inPanel) {
    EXPECT_GE(c->Left(), 0);
    EXPECT_LE(c->Left() + c->Width(), f.Panel_option.Width());
    EXPECT_LE(c->Top() + c->Height(), f.Button_option_ok.Top());
  }
  EXPECT_LE(f.Label_recovery.Left() + f.Label_recovery.Width(), f.Edit_recovery.Left());
  EXPECT_GE(f.Label_recovery.Left(), f.CheckBox_savepath.Left() + f.CheckBox_savepath.Width());
}

TEST_F(RecoveryWindowTest, TheCountOfFilesShowsTheRecoveryPartsUnlessTheSplitIsByBatch) {
  SetPreference("RecoveryParts", "2");
  TForm1& f = Start();
  ChooseThreeParts();
  EXPECT_EQ(f.Edit_NumParts.Text(), "3 + 2");
  ChooseRecoveryParts(1);
  EXPECT_EQ(f.Edit_NumParts.Text(), "3 + 1");
  f.CheckBox_dosbatch.SetChecked(true);
  EXPECT_EQ(f.Edit_NumParts.Text(), "3");
  f.CheckBox_dosbatch.SetChecked(false);
  ChooseRecoveryParts(0);
  EXPECT_EQ(f.Edit_NumParts.Text(), "3");
}

TEST_F(RecoveryWindowTest, ASplitWritesTheRecoveryPartsAndARessplitRemovesThoseItNoLongerWrites) {
  SetPreference("RecoveryParts", "3");
  Start();
  ChooseThreeParts();
  ASSERT_TRUE(SplitAndWait());
  EXPECT_EQ(Messages(), std::vector<std::string>{"Done !!"});
  for (const char* name : {"movie.000", "movie.001", "movie.002", "movie.rec1", "movie.rec2",
                           "movie.rec3", "movie_.exe"})
    EXPECT_TRUE(Has(name)) << name;
  EXPECT_EQ(ReadOrEmpty(data_ + "movie.rec3").size(), 128u * 1024);
  EXPECT_EQ(PackageRecoveryParts(data_ + "movie_.exe"), 3);
  EXPECT_EQ(form_->ProgressBar1.Position(), 100);

  // Fewer recovery parts: the older ones go without a question.
  ChooseRecoveryParts(1);
  rec_.Clear();
  ASSERT_TRUE(SplitAndWait());
  EXPECT_EQ(Messages(), std::vector<std::string>{"Done !!"});
  EXPECT_TRUE(rec_.Texts(TDialogRecorder::kMessageDlg).empty());
  EXPECT_TRUE(Has("movie.rec1"));
  EXPECT_FALSE(Has("movie.rec2"));
  EXPECT_FALSE(Has("movie.rec3"));
  EXPECT_EQ(PackageRecoveryParts(data_ + "movie_.exe"), 1);

  // None: the package is as without the preference.
  ChooseRecoveryParts(0);
  ASSERT_TRUE(SplitAndWait());
  EXPECT_FALSE(Has("movie.rec1"));
  EXPECT_EQ(PackageRecoveryParts(data_ + "movie_.exe"), 0);
}

TEST_F(RecoveryWindowTest, ABatchSplitAsksFirstAndWritesNoRecoveryPart) {
  SetPreference("RecoveryParts", "2");
  SetPreference("OldBatchFile", "1");
  Start();
  ChooseThreeParts();
  const std::string question =
      "Recovery parts are only used by the joiner package: a split with the DOS batch file "
      "writes none. Split without them ?";
  rec_.dlgAnswers.push_back(mrNo);
  form_->Button_VelkanClick(&form_->Button_Velkan);
  EXPECT_EQ(rec_.Texts(TDialogRecorder::kMessageDlg), std::vector<std::string>{question});
  EXPECT_FALSE(form_->JobRunning());
  EXPECT_FALSE(Has("movie.000")) << "No: nothing is written";

  rec_.Clear();
  rec_.dlgAnswers.push_back(mrYes);
  ASSERT_TRUE(SplitAndWait());
  EXPECT_EQ(rec_.Texts(TDialogRecorder::kMessageDlg), std::vector<std::string>{question});
  EXPECT_TRUE(Has("movie.002"));
  EXPECT_TRUE(Has("movie.bat"));
  EXPECT_FALSE(Has("movie.rec1"));

  // Without recovery parts a batch split asks nothing.
  ChooseRecoveryParts(0);
  rec_.Clear();
  ASSERT_TRUE(SplitAndWait());
  EXPECT_TRUE(rec_.Texts(TDialogRecorder::kMessageDlg).empty());
}

// Velkan does not repair, but a refused re-assembly of a set whose package records recovery
// parts says that the package can rebuild the parts, from the recovery parts in the folder. A
// failure that is no part's fault (a part another program holds) says nothing of them.
TEST_F(RecoveryWindowTest, ARefusedReassemblyPointsToThePackageAndTheRecoveryPartsInTheFolder) {
  SetPreference("RecoveryParts", "2");
  Start();
  ChooseThreeParts();
  ASSERT_TRUE(SplitAndWait());
  ASSERT_TRUE(DeleteFileW(Widen(data_ + "movie.avi").c_str()));
  const std::map<std::string, std::string> set = Contents(data_);

  const std::string missing = "This part is missing from the folder \"" + data_ +
                              "\": movie.001. All parts must be in one folder !!\r\r";
  const std::string damaged = "The re-assembly failed: This part is damaged; copy it again: "
                              "movie.001. Nothing was changed !!\r\r";
  const std::string both = "The joiner package \"movie_.exe\" can rebuild up to 2 missing or "
                           "damaged parts from the recovery parts (movie.rec1, movie.rec2): "
                           "start it in the parts' folder.";
  const std::string secondOnly = "The joiner package \"movie_.exe\" can rebuild up to 1 missing "
                                 "or damaged part from the recovery part (movie.rec2): start it "
                                 "in the parts' folder.";
  const struct {
    const char* what;
    std::vector<std::string> removed, cut, flipped;
    std::string message;  // empty: a failure that names no recovery part
  } cases[] = {
      {"a part missing", {"movie.001"}, {}, {}, missing + both},
      {"a part damaged", {}, {}, {"movie.001"}, damaged + both},
      {"a part cut short", {}, {"movie.001"}, {}, damaged + both},
      {"a part and a recovery part missing", {"movie.001", "movie.rec1"}, {}, {}, missing + secondOnly},
      {"a recovery part of another length", {}, {"movie.rec1"}, {"movie.001"}, damaged + secondOnly},
      {"both recovery parts missing",
       {"movie.rec1", "movie.rec2"},
       {},
       {"movie.001"},
       damaged + "The joiner package \"movie_.exe\" can rebuild up to 2 missing or damaged parts "
                 "from its recovery parts (movie.rec1, movie.rec2), but none of them is in the "
                 "parts' folder: copy them there, then start the package in that folder."},
      {"a part held by another program", {}, {}, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EmptyData();
    for (const auto& [name, bytes] : set) WriteBytes(data_ + name, bytes);
    for (const std::string& name : c.removed)
      ASSERT_TRUE(DeleteFileW(Widen(data_ + name).c_str()));
    for (const std::string& name : c.cut)
      WriteBytes(data_ + name, ReadOrEmpty(data_ + name).substr(1));
    for (const std::string& name : c.flipped) {
      std::string bytes = ReadOrEmpty(data_ + name);
      bytes[bytes.size() / 2] ^= 0x5A;
      WriteBytes(data_ + name, bytes);
    }
    const auto before = Contents(data_);
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.message.empty()) {
      held = CreateFileW(Widen(data_ + "movie.001").c_str(), GENERIC_READ, 0, nullptr,
                         OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE);
    }

    rec_.Clear();
    rec_.dlgAnswers.push_back(mrYes);
    form_->FormDropFiles(form_.get(), {data_ + "movie_.exe"});
    ASSERT_TRUE(PumpUntil([this] { return !form_->JobRunning(); }));
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    ASSERT_EQ(Messages().size(), 1u);
    if (c.message.empty()) {
      EXPECT_EQ(Messages()[0].rfind("The re-assembly failed: ", 0), 0u) << Messages()[0];
      EXPECT_EQ(Messages()[0].find("recovery"), std::string::npos) << Messages()[0];
    } else {
      EXPECT_EQ(Messages()[0], c.message);
    }
    EXPECT_TRUE(Contents(data_) == before) << "nothing in the folder changed";
  }
}

}  // namespace
