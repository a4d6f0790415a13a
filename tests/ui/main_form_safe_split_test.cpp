// The main window: Safe split (files Velkan did not write are replaced only after a yes).
#include <algorithm>
#include <functional>

#include "tests/ui/main_form_fixture.h"

namespace {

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
    EXPECT_EQ(form_->ClientHeight(), c.replaced ? TForm1::kSummaryClientHeight : 164);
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

// The two methods write different re-assemblers for build.cpp: the program method build_.exe, the
// batch method build.bat. Only the second collides with the user's own script, so the question
// depends on the check box and not on the folder's content alone.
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
  // The text differs from any script the split writes, so the comparison further down shows which
  // of the two is on disk.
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
    // The clicker is created only where a box is expected. The case without one proves its point
    // through the recorder instead, which must hold no question text.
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
      // After a yes, build.bat must be exactly the copy command with the parts in order and the
      // original name as target. With the program method it must still be the user's text, byte
      // for byte.
      EXPECT_EQ(
          ReadOrEmpty(data_ + "build.bat"),
          c.batch ? "Copy /b \"build.000\"+\"build.001\"+\"build.002\" \"build.cpp\"\r\n" : users);
      // The package exists exactly when the batch method was not used, so a split never leaves
      // both kinds of re-assembler of its own.
      EXPECT_EQ(Exists(data_ + "build_.exe"), !c.batch);
    }
    form_.reset();
  }
}

// No question is due here although names collide: what is replaced is the earlier split of this
// very file. The four cases cover each pairing of the two methods, because a change of method must
// also remove the re-assembler that the new set does not overwrite.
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
    // There is no Start() in this loop. The window was reset at the end of the previous case, so
    // SplitNewFile must leave a live one with movie.avi chosen, which the next steps use.
    ASSERT_TRUE(SplitNewFile("movie.avi", second, c.firstBatch));  // 4 parts of 128 KiB
    ASSERT_TRUE(Exists(data_ + "movie.003"));
    // At 384 KiB the 500 KiB file fills one part and leaves 116 KiB for a second. The new split
    // therefore overwrites movie.000 and movie.001, and movie.002 and movie.003 have to be
    // deleted.
    StepUp(2);  // 2 parts of 384 KiB
    form_->CheckBox_dosbatch.SetChecked(c.secondBatch);
    // The first split's "Done !!" is dropped from the record, or the check for exactly one message
    // below would count two.
    rec_.Clear();
    ASSERT_TRUE(SplitAndWait());
    EXPECT_TRUE(rec_.Texts(TDialogRecorder::kMessageDlg).empty()) << "no question";
    EXPECT_EQ(Messages(), std::vector<std::string>{"Done !!"});
    const std::vector<std::string> parts = {"movie.000", "movie.001"};
    std::vector<std::string> expected = parts;
    expected.push_back("movie.avi");
    expected.push_back(c.secondBatch ? "movie.bat" : "movie_.exe");
    // The re-assembler was added last, but its place in name order depends on the method, so the
    // list is sorted before it is compared with the folder.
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
  // x.001 is a full 128 KiB part, so a custom size of 64 makes two parts. Its extension is dropped
  // for their names, which gives x.000 and x.001, the second being the source itself.
  form_->Edit_customsize.SetText("64");
  form_->Button_sizeClick(&form_->Button_size_ok);
  ASSERT_EQ(form_->Edit_NumParts.Text(), "2");
  const auto before = Contents(data_);
  rec_.Clear();
  // The click handler is called directly, without waiting for a job, because the refusal must come
  // before any job starts.
  form_->Button_VelkanClick(&form_->Button_Velkan);
  Pump();
  EXPECT_FALSE(form_->JobRunning());
  // Exactly one dialog, and a plain message: a yes/no question first would offer to replace the
  // source with its own part.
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
  // Both settings are written before Start() so that the new window finds them when it reads its
  // preferences. SavePath deliberately lacks the closing backslash.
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
  // The folder holds the three parts and the package and nothing else; the source stays in data_.
  EXPECT_EQ(NamesIn(out + "\\"), (std::vector<std::string>{"x.000", "x.001", "x.002", "x_.exe"}));
  // Joining the stored path and a part name without a delimiter would give "outx.000" beside the
  // folder instead of "x.000" inside it.
  EXPECT_FALSE(Exists(root_ + "outx.000"));
  EXPECT_FALSE(Exists(root_ + "outx_.exe"));
}

}  // namespace
