// The main window: Whole splits, the checksum file, and the busy state while a job runs.
#include "tests/ui/main_form_fixture.h"

namespace {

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
  RecordBarPositions(&positions);
  rec_.Clear();
  ASSERT_TRUE(SplitAndWait());
  // From zero, never back, to the end; read at the display's pace, so how many steps between
  // depends on the machine.
  ASSERT_GE(positions.size(), 2u);
  EXPECT_EQ(positions.front(), 0);
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  EXPECT_EQ(positions.back(), 100);
  EXPECT_EQ(form_->ProgressBar1.Position(), 100);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Done !!"});
  // What was written stays in view below the bar until the next action.
  EXPECT_EQ(form_->ClientHeight(), TForm1::kSummaryClientHeight);
  EXPECT_EQ(form_->Label_progress.Caption(), "3 parts of 128 Kb, movie_.exe in " + ShortenPath(out));
  EXPECT_EQ(form_->Button_Velkan.Caption(), "Split file ...");
  StepUp();
  EXPECT_EQ(form_->ClientHeight(), 164);
  EXPECT_EQ(form_->Label_progress.Caption(), "");
  EXPECT_EQ(form_->ProgressBar1.Position(), 0);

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
  // The order of the names is the order in which the bytes are joined. Without /b, Copy joins
  // files as text and would stop reading a part at a Ctrl+Z byte.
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
  // Nothing is chosen again after this rewrite, so the 500 and the 4 parts expected below can only
  // come from the split reading the size anew.
  WriteBytes(data_ + "log.txt", grown);
  ASSERT_TRUE(SplitAndWait());
  EXPECT_EQ(form_->Edit_OldSize.Text(), "500");
  EXPECT_EQ(form_->Edit_NumParts.Text(), "4");
  // Three parts of 128 KiB cover 384 KiB, so the fourth holds the remaining 116 KiB. With the old
  // size of 300 KiB, everything past that point would be missing.
  EXPECT_EQ(ReadOrEmpty(data_ + "log.003"), grown.substr(384 * KiB));
  const std::string package = ReadOrEmpty(data_ + "log_.exe");
  EXPECT_NE(package.find("log.txt|log.000|log.001|log.002|log.003|"), std::string::npos);
}

// Write seam: lets `budget` bytes through, then fails as a full disk does.
std::atomic<int64_t> g_diskLeft{0};

BOOL WINAPI FullDiskWrite(HANDLE h, LPCVOID p, DWORD n, LPDWORD done, LPOVERLAPPED o) {
  // A write is let through whole or refused whole. With 10 KiB left, a 128 KiB write fails and the
  // 10 KiB stay in the budget, so a smaller write could still succeed after it.
  if (g_diskLeft < static_cast<int64_t>(n)) {
    if (done) *done = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  // The check above and this subtraction are separate operations, so the budget is exact only
  // while one thread writes at a time.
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
  // The seam is global, so it is taken out before the assertion: a failed ASSERT leaves the test
  // at once, and later tests would go on writing to a full disk.
  engine::SetWriteFileSeam(nullptr);
  ASSERT_TRUE(ended);
  // Neither the old run_.exe nor any part remains, although the job could not write a single byte.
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
  const bool ended = SplitAndWait();
  CloseHandle(held);
  ASSERT_TRUE(ended);
  EXPECT_TRUE(Errors().empty());
  const std::vector<std::string> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].find("The split failed: Cannot delete the old re-assembler \"" + data_ +
                             "movie_.exe\""),
            0u)
      << messages[0];
  EXPECT_NE(messages[0].find("No part had been written."), std::string::npos) << messages[0];
  EXPECT_FALSE(form_->JobRunning());
  EXPECT_FALSE(Exists(data_ + "movie.000"));
  EXPECT_EQ(ReadOrEmpty(data_ + "movie_.exe"), oldPackage);
  EXPECT_EQ(form_->ClientHeight(), 164);
  EXPECT_TRUE(form_->Button_Velkan.Enabled());
}

TEST_F(MainFormTest, FailedReSplitRemovesWhatItWroteAndWhatIsLeftOfTheOlderSet) {
  for (const SplitMethod& c : kSplitMethods) {
    SCOPED_TRACE(c.name);
    EmptyData();
    const std::string data = RandomBytes(300 * KiB, 15);
    // The earlier set: movie.000-002 and its re-assembler.
    ASSERT_TRUE(SplitNewFile("movie.avi", data, c.batch));
    // Split again; the disk fills during part 1.
    rec_.Clear();
    // 138 KiB in all: part 0 takes 128 KiB, and the 10 KiB left cannot hold part 1. So movie.000
    // is new, movie.001 is the broken one and movie.002 is still the older set's.
    g_diskLeft = 128 * KiB + 10 * KiB;
    engine::SetWriteFileSeam(FullDiskWrite);
    const bool ended = SplitAndWait();
    engine::SetWriteFileSeam(nullptr);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(rec_.Texts(TDialogRecorder::kMessageDlg).empty()) << "its own set was asked about";
    const std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    const std::string& m = messages[0];
    // A find result of 0 means that the message starts with this text. The file named is the one
    // whose write failed.
    EXPECT_EQ(m.find("The split failed: Cannot write file \"" + data_ + "movie.001\""), 0u) << m;
    EXPECT_NE(m.find("\rRemoved: the part it had written (movie.000) and a part left of the older "
                     "set of this file (movie.002). No re-assembler was written !!"),
              std::string::npos)
        << m;
    // The older set's re-assembler has to go as well, since the parts it would join no longer
    // exist.
    EXPECT_EQ(NamesIn(data_), std::vector<std::string>{"movie.avi"});
    EXPECT_EQ(ReadOrEmpty(data_ + "movie.avi"), data);
    // The window is idle again.
    EXPECT_EQ(form_->ClientHeight(), 164);
    EXPECT_TRUE(form_->Button_Velkan.Enabled());
    EXPECT_TRUE(form_->menu1_open.Enabled());
    // The window goes before the next method's pass, so that no chosen file, size or option
    // carries over.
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
  // Part 0 uses 128 of the 188 KiB, and the remaining 60 KiB are too few for part 1.
  g_diskLeft = 128 * KiB + 60 * KiB;  // part 1 is cut short
  engine::SetWriteFileSeam(FullDiskWrite);
  const bool ended = SplitAndWait();
  engine::SetWriteFileSeam(nullptr);
  ASSERT_TRUE(ended);
  EXPECT_EQ(NamesIn(data_), std::vector<std::string>{"movie.avi"}) << "a part was left";
  const std::vector<std::string> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  // The full stop right after the bracket matters: with no older set in the folder, the message
  // must not go on to mention parts left of one.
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
  // The three parts (128 + 128 + 44 KiB) use up the budget to the last byte, so the first write of
  // the package is the first to fail.
  engine::SetWriteFileSeam(FullDiskWrite);
  const bool ended = SplitAndWait();
  engine::SetWriteFileSeam(nullptr);
  ASSERT_TRUE(ended);
  const std::vector<std::string> messages = Messages();
  ASSERT_EQ(messages.size(), 1u) << "no \"Done !!\"";
  EXPECT_EQ(messages[0].find("The split failed: Cannot write file \"" + data_ + "movie_.exe\""),
            0u)
      << messages[0];
  // All three parts were complete, yet they are removed: without a re-assembler the set counts as
  // failed.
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
  original.utcTime = engine::ReadUtcFileTime(source) / 10000000 * 10000000;
  std::vector<uint32_t> crcs;
  for (int i = 0; i < parts; ++i) {
    const std::string part = ReadOrEmpty(folder + PartName(original.name, i));
    crcs.push_back(Crc32Update(0, part.data(), part.size()));
  }
  return BuildChecksumFile(original, crcs);
}

TEST_F(MainFormTest, ChecksumFileIsWrittenByDefaultReplacedWhenOwnAndItsPreferenceRemembered) {
  // A null value deletes the key, so the window finds no stored choice. This has to come before
  // Start(), where the settings are read.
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
  // The added line changes no checksum, so the list still fits the parts. It must nevertheless
  // stop counting as the program's own file.
  WriteBytes(data_ + "movie.sfv", edited);
  rec_.Clear();
  // The answer is queued before the click, because the question is asked and answered inside the
  // click handler.
  rec_.dlgAnswers.push_back(mrNo);
  form_->Button_VelkanClick(&form_->Button_Velkan);
  Pump();
  const std::vector<std::string> asked = rec_.Texts(TDialogRecorder::kMessageDlg);
  ASSERT_EQ(asked.size(), 1u);
  // Only the edited list is named. The parts and the package in the same folder belong to this
  // file's own set and need no question.
  EXPECT_EQ(asked[0], "This file is already in the save folder and will be replaced: movie.sfv. "
                      "Replace it ?");
  EXPECT_FALSE(form_->JobRunning());
  EXPECT_EQ(ReadOrEmpty(data_ + "movie.sfv"), edited);

  // Turned off in the preferences: remembered, and the next split writes none (the user's
  // list stays as it is).
  form_->Button_PrefsClick(&form_->Button_Prefs);
  form_->CheckBox_checksum.SetChecked(false);
  form_->Button_optionClick(&form_->Button_option_ok);
  // The choice is in the settings file as soon as "ok" is pressed, before the window closes.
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
  // The package's size depends on the joiner stub it carries, so it is measured from a first,
  // successful split instead of being written here as a number.
  const int64_t packageSize = static_cast<int64_t>(ReadOrEmpty(data_ + "movie_.exe").size());
  ASSERT_GT(packageSize, 0);
  // Again, with a disk that fills once the parts and the package are written.
  rec_.Clear();
  // A second split of the same file needs the same space, so this budget covers the parts and the
  // package exactly and leaves nothing for movie.sfv.
  g_diskLeft = 300 * KiB + packageSize;
  engine::SetWriteFileSeam(FullDiskWrite);
  const bool ended = SplitAndWait();
  engine::SetWriteFileSeam(nullptr);
  ASSERT_TRUE(ended);
  const std::vector<std::string> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].find("The split failed: Cannot write file \"" + data_ + "movie.sfv\""), 0u)
      << messages[0];
  // The finished parts and package go too, and so does the checksum file of the first split.
  EXPECT_EQ(NamesIn(data_), std::vector<std::string>{"movie.avi"});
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
  // Its end notification waits until messages are pumped.
  ASSERT_TRUE(form_->JobRunning());
  EXPECT_EQ(form_->ClientHeight(), TForm1::kBusyClientHeight);
  EXPECT_EQ(form_->Cursor(), crHourGlass);
  // The split button is the job's Cancel button; the rest of the busy list is disabled.
  for (auto& [name, control] : BusyList(*form_))
    EXPECT_EQ(control->Enabled(), control == &form_->Button_Velkan) << name;
  EXPECT_EQ(form_->Button_Velkan.Caption(), "Cancel");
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
  rec_.dlgAnswers.push_back(mrNo);  // the split button asks whether to stop: no
  form_->Button_VelkanClick(&form_->Button_Velkan);
  EXPECT_EQ(rec_.Texts(TDialogRecorder::kMessageDlg),
            std::vector<std::string>{"Stop the split ? What it has written will be removed."});
  ASSERT_TRUE(form_->JobRunning());
  EXPECT_FALSE(form_->JobPaused()) << "No resumes it";
  form_->Button_sizeClick(&form_->Button_size_cancel);
  form_->Button_optionClick(&form_->Button_option_cancel);
  EXPECT_FALSE(form_->Button_OpenFile.Enabled());
  form_->FormDropFiles(form_.get(), {data_ + "other.bin"});
  EXPECT_EQ(rec_.Texts(TDialogRecorder::kOpenDialog).size(), 0u);
  EXPECT_FALSE(form_->PanelShown(form_->Panel_option));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(form_->SourcePath(), data_ + "big.bin");

  ASSERT_TRUE(PumpUntil([this] { return !form_->JobRunning(); }));
  EXPECT_EQ(Messages().back(), "Done !!");
  EXPECT_EQ(ReadOrEmpty(data_ + "big.007"), data.substr(7 * 128 * KiB));
  EXPECT_FALSE(Exists(data_ + "big.008"));
  EXPECT_EQ(form_->ClientHeight(), TForm1::kSummaryClientHeight);
  EXPECT_EQ(form_->Cursor(), crDefault);
  for (auto& [name, control] : BusyList(*form_)) EXPECT_TRUE(control->Enabled()) << name;
  EXPECT_TRUE(form_->menu1_open.Enabled());
  EXPECT_TRUE(form_->menu1_savepath.Enabled());
  EXPECT_TRUE(form_->menu1_prefs.Enabled());
}

TEST_F(MainFormTest, UnitArrowHeldDownKeepsTheSizesRight) {
  WriteBytes(data_ + "a.bin", RandomBytes(3000 * KiB, 31));
  Start();
  ChooseFile(data_ + "a.bin");
  StepUp(4);  // 512 Kb
  // Changes of the unit bar without a focus entry between them, as auto-repeat sends them.
  form_->ScrollBar2Enter(&form_->ScrollBar2);
  form_->ScrollBar2.SetPosition(3);
  // In this unit, 512 KiB is about 0.0005 and shows as 0 with two decimals. A conversion based on
  // the shown text would lose the size here.
  form_->ScrollBar2.SetPosition(4);
  form_->ScrollBar2.SetPosition(3);
  EXPECT_EQ(form_->Edit_Units.Text(), "Mb");
  EXPECT_EQ(form_->Edit_OldSize.Text(), "2.93");
  EXPECT_EQ(form_->Edit_SizeFiles.Text(), "0.5");
  // The model must keep exact bytes: the 2.93 shown is 3000 / 1024 rounded, and turning it back
  // into bytes would give about 3072328 instead of 3072000.
  EXPECT_EQ(form_->SizeModel().JobSizes().total, 3000 * KiB);
  EXPECT_EQ(form_->SizeModel().JobSizes().part, 512 * KiB);
}

}  // namespace
