// The main window: re-assembly from the window (a package, a checksum file or a first part
// chosen, dropped or named on the command line).
#include <algorithm>
#include <functional>

#include "package_format.h"
#include "tests/ui/main_form_fixture.h"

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
  RecordBarPositions(&positions);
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
      {"an .sfv naming a folder",
       [&] {
         writeOther(gapSet);
         DeleteFileW(Widen(data_ + "movie.003").c_str());
         CreateDirectoryW(Widen(data_ + "movie.003").c_str(), nullptr);
         WriteBytes(data_ + "movie.sfv", sfvOf(gapSet, inOrder(5)));
       },
       "movie.sfv", {}, "The checksum file \"movie.sfv\" lists \"movie.003\", which is a folder, "
       "not a part."},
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

  // A package without a record (as an earlier format wrote them) checks nothing by itself: the
  // .sfv beside it gives the CRC-32s, and a damaged part is found.
  restoreVelkanSet();
  std::string package = velkanSet.at("movie_.exe");
  const size_t listOffset = pkg::GetLE32(reinterpret_cast<const pkg::u8*>(&package[package.size() - 4]));
  const size_t recordLength = 16 + 12 * 3 + 8 + 8 + 20;
  package.erase(listOffset - recordLength, recordLength);
  pkg::PutLE32(reinterpret_cast<pkg::u8*>(&package[package.size() - 4]),
               static_cast<pkg::u32>(listOffset - recordLength));
  WriteBytes(data_ + "movie_.exe", package);
  Damage(data_ + "movie.002");
  const auto before = Contents(data_);
  DropAndWait(data_ + "movie_.exe", {mrYes});
  ASSERT_EQ(Questions().size(), 1u);
  EXPECT_NE(Questions()[0].find("checked against the checksum file \"movie.sfv\""),
            std::string::npos)
      << Questions()[0];
  EXPECT_EQ(Messages(), std::vector<std::string>{"The re-assembly failed: This part is damaged; "
                                                 "copy it again: movie.002. Nothing was changed !!"});
  EXPECT_TRUE(Contents(data_) == before);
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
