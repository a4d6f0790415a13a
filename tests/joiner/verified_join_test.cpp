// The joiner's checks, under Wine, with packages written by the engine's writer (with their
// integrity record): damaged parts and records, device names, parts beside the package and
// another current folder, a read failure in the middle of a part, and a window closed during
// the join. Every refusal must leave the older file of the target's name as it was and no
// temporary file.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "crc32.h"
#include "package_format.h"
#include "splitter/base/Text.h"
#include "splitter/engine/JoinerPackage.h"
#include "tests/joiner/joiner_harness.h"

namespace {

using namespace joiner_test;

const char kOlder[] = "an older movie.avi that must survive";

uint32_t Crc(const std::string& bytes) {
  static crc32::Crc32 crc;  // zero-initialised; built once
  static bool ready = (crc.Init(), true);
  (void)ready;
  return crc.Update(0, bytes.data(), bytes.size());
}

// movie.avi split into parts of the given sizes in a folder of its own, its package written by
// the engine's writer with every part's size and CRC, and an older movie.avi beside them.
class Scene {
 public:
  explicit Scene(const std::vector<size_t>& sizes, const char* stub = ORVIK_EXE,
                 bool withRecord = true) {
    std::string source = sourceFolder_ / "movie.avi";
    std::vector<PartCheck> checks;
    for (size_t i = 0; i < sizes.size(); ++i) {
      std::string part = RandomBytes(sizes[i], (uint32_t)(40 + i));
      original_ += part;
      parts_.push_back(PartName("movie.avi", (int)i));
      WriteBytes(folder_ / parts_.back(), part);
      checks.push_back({part.size(), Crc(part)});
    }
    WriteBytes(source, original_);
    package_ = JoinerPackagePath(source, folder_.Path());
    if (withRecord) {
      WriteJoinerPackage(source, folder_.Path(), (int)sizes.size(), StubOf(stub), checks);
    } else {  // the specified format without a record, which the product no longer writes
      FILETIME local;
      WORD date = 0, time = 0;
      const FILETIME written = LastWriteTime(source);
      FileTimeToLocalFileTime(&written, &local);
      FileTimeToDosDateTime(&local, &date, &time);
      WriteBytes(package_, BuildPackage(ReadBytes(HostPath(stub)),
                                        PartList("movie.avi", (int)sizes.size()),
                                        (int32_t)((uint32_t)date << 16 | time),
                                        GetFileAttributesA(source.c_str())));
    }
    WriteBytes(folder_ / "movie.avi", kOlder);
    names_ = folder_.Names();
  }

  // Refused with exit code 1 and one error box holding every fragment; nothing changed.
  void ExpectRefused(const JoinRun& run, const std::vector<std::string>& fragments) {
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(folder_.Names(), names_) << "a file was added or removed (a temporary file?)";
    EXPECT_EQ(ReadBytes(folder_ / "movie.avi"), kOlder);
    joiner_test::ExpectRefused(run, fragments);
  }

  // The older movie.avi gets other bytes of the original's size and the original's time: the
  // joiner takes it for the original and replaces it without a question.
  void MakeOlderLikeTheOriginal() {
    WriteBytes(folder_ / "movie.avi", RandomBytes(original_.size(), 78));
    SetWriteTime(folder_ / "movie.avi", LastWriteTime(sourceFolder_ / "movie.avi"));
  }

  static void SetWriteTime(const std::string& path, const FILETIME& time) {
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
  }

  void ExpectJoined(const JoinRun& run) {
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(ReadBytes(folder_ / "movie.avi") == original_) << "content differs";
    EXPECT_EQ(folder_.Names(), names_) << "no temporary file may be left";
    if (HaveDisplay()) {
      ASSERT_EQ(run.boxes.size(), 1u);
      EXPECT_EQ(run.boxes[0].text, "File fully re-assembled.");
    }
  }

  TempFolder sourceFolder_;
  TempFolder folder_;
  std::string package_, original_;
  std::vector<std::string> parts_, names_;
};

TEST(VerifiedJoin, IntactPackageJoinsFromItsFolderAndFromAnotherCurrentFolder) {
  Scene s({61440 * 2 + 5, 100000, 1});
  s.ExpectJoined(RunJoiner(s.package_, s.folder_.Path()));

  // Started from elsewhere (a shortcut, a command prompt): the parts beside it are joined there.
  WriteBytes(s.folder_ / "movie.avi", kOlder);
  TempFolder elsewhere;
  s.ExpectJoined(RunJoiner(s.package_, elsewhere.Path()));
  EXPECT_TRUE(elsewhere.Names().empty()) << "nothing may be written to the current folder";
}

TEST(VerifiedJoin, OtherFilesOfThePartsNamesInTheCurrentFolderAreLeftAlone) {
  Scene s({70000, 70000});
  TempFolder elsewhere;
  for (const std::string& part : s.parts_) WriteBytes(elsewhere / part, "not a part of this split");
  WriteBytes(elsewhere / "movie.avi", "an unrelated movie.avi");
  std::vector<std::string> before = elsewhere.Names();

  s.ExpectJoined(RunJoiner(s.package_, elsewhere.Path()));

  EXPECT_EQ(elsewhere.Names(), before);
  EXPECT_EQ(ReadBytes(elsewhere / "movie.avi"), "an unrelated movie.avi");
  EXPECT_EQ(ReadBytes(elsewhere / s.parts_[0]), "not a part of this split");
}

TEST(VerifiedJoin, PartsOnlyInTheCurrentFolderAreJoinedThere) {
  Scene s({5000, 6000});
  TempFolder elsewhere;
  std::string package = elsewhere / "movie_.exe";
  ASSERT_TRUE(MoveFileA(s.package_.c_str(), package.c_str()));
  s.names_ = s.folder_.Names();

  s.ExpectJoined(RunJoiner(package, s.folder_.Path()));
  EXPECT_EQ(elsewhere.Names(), std::vector<std::string>{"movie_.exe"});
}

TEST(VerifiedJoin, NoPartAnywhereNamesTheFolderSearched) {
  Scene s({5000, 6000});
  for (const std::string& part : s.parts_) ASSERT_TRUE(DeleteFileA((s.folder_ / part).c_str()));
  s.names_ = s.folder_.Names();
  TempFolder elsewhere;

  s.ExpectRefused(RunJoiner(s.package_, elsewhere.Path()),
                  {"The part \"" + s.parts_[0] + "\" is not in the folder\r\n" +
                       s.folder_.Path() + "\r\nAll parts must be beside the package."});
  EXPECT_TRUE(elsewhere.Names().empty());
}

enum Change { kCut1000, kAdd7, kFlipByte };

struct DamageCase {
  const char* what;
  std::vector<std::pair<int, Change>> changes;  // part number, what is done to it
  std::vector<std::string> fragments;
};

TEST(VerifiedJoin, DamagedPartsAreAllNamedAndNothingIsReplaced) {
  const DamageCase cases[] = {
      {"a part cut short by 1,000 bytes", {{1, kCut1000}},
       {"movie.001\" has 99000 bytes instead of 100000: it is incomplete or not from this "
        "split"}},
      {"a part with 7 bytes too many", {{2, kAdd7}}, {"movie.002\" has 100007 bytes instead of "}},
      {"one changed byte", {{1, kFlipByte}}, {"This part is damaged; copy it again:"}},
      {"two damaged parts", {{0, kFlipByte}, {2, kFlipByte}},
       {"These parts are damaged; copy them again:"}},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s({100000, 100000, 100000});
    for (const auto& change : c.changes) {
      std::string path = s.folder_ / s.parts_[change.first];
      std::string bytes = ReadBytes(path);
      if (change.second == kCut1000) bytes.resize(bytes.size() - 1000);
      if (change.second == kAdd7) bytes += "1234567";
      if (change.second == kFlipByte) bytes[50000 + change.first] ^= 0x5A;
      WriteBytes(path, bytes);
    }
    s.names_ = s.folder_.Names();

    JoinRun run = RunJoiner(s.package_, s.folder_.Path());

    s.ExpectRefused(run, c.fragments);
    if (HaveDisplay() && run.boxes.size() == 1) {
      for (const auto& change : c.changes) {
        EXPECT_TRUE(Contains(run.boxes[0].text, s.folder_ / s.parts_[change.first]))
            << "the part is not named with its path:\n" << run.boxes[0].text;
      }
      for (size_t i = 0; i < s.parts_.size(); ++i) {
        bool damaged = false;
        for (const auto& change : c.changes) damaged = damaged || change.first == (int)i;
        if (!damaged) {
          EXPECT_FALSE(Contains(run.boxes[0].text, s.parts_[i]))
              << "an intact part is named:\n" << run.boxes[0].text;
        }
      }
    }
  }
}

// The package's integrity record at the bytes before its part list.
size_t RecordStart(const std::string& package, uint32_t* bodyLength) {
  pkg::Trailer t = pkg::DecodeTrailer(
      reinterpret_cast<const pkg::u8*>(package.data() + package.size() - pkg::kTrailerSize));
  *bodyLength = pkg::GetLE32(
      reinterpret_cast<const pkg::u8*>(package.data() + t.listOffset - pkg::kRecordFooterSize));
  return t.listOffset - pkg::kRecordFooterSize - *bodyLength;
}

TEST(VerifiedJoin, DamagedRecordIsADamagedPackage) {
  const char kMismatch[] = "is damaged or incomplete: its integrity record is damaged.";
  const struct {
    const char* what;
    bool resealed;  // the record's own CRC made right again after the change
    size_t at;      // byte of the record changed
    const char* fragment;
  } cases[] = {
      {"a part's recorded size changed", false, pkg::kRecordHeaderSize + 1, kMismatch},
      {"a part's recorded CRC changed", false, pkg::kRecordHeaderSize + 8, kMismatch},
      {"the record's own CRC changed", false, (size_t)-12, kMismatch},
      // A record that is whole but whose sizes do not add up to the original size.
      {"original size not the sum of the parts, CRC right", true, 4, kMismatch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s({30000, 30000});
    std::string package = ReadBytes(s.package_);
    uint32_t body = 0;
    size_t start = RecordStart(package, &body);
    size_t end = start + body + pkg::kRecordFooterSize;
    package[c.at == (size_t)-12 ? end - 12 : start + c.at] ^= 0x01;
    if (c.resealed) {
      static crc32::Crc32 crc;
      crc.Init();
      const pkg::u8* bytes = reinterpret_cast<const pkg::u8*>(package.data());
      pkg::PutLE32(reinterpret_cast<pkg::u8*>(&package[start + pkg::RecordCrcOffset(body)]),
                   pkg::RecordCrc(crc, bytes + start, body, bytes + end,
                                  (pkg::u32)(package.size() - end)));
    }
    WriteBytes(s.package_, package);

    s.ExpectRefused(RunJoiner(s.package_, s.folder_.Path()), {c.fragment});
  }
}

// Damage after the stub that the record's CRC or its place reveals: a changed name, date or
// attributes, a damaged signature (which must not pass for a package without a record, here
// with a damaged part that a join without checks would take), a list offset moved a few bytes
// either way, bytes added before the record, a record of another version. Refused before
// anything is written.
TEST(VerifiedJoin, DamageAnywhereAfterTheStubIsADamagedPackage) {
  const char kDamaged[] = "is damaged or incomplete: its integrity record is damaged.";
  const char kOtherVersion[] =
      "is damaged or incomplete: its integrity record is of another version, from an older or "
      "newer build.";
  enum Where { kInList, kFromEnd, kInSignature, kOffsetBy, kStrayBytes, kVersion };
  const struct {
    const char* what;
    bool withRecord;
    Where where;
    long long by;  // the byte's place (list, from the end) or the shift of the list offset
    unsigned char mask;
    const char* fragment;
  } cases[] = {
      {"a byte of the original's name", true, kInList, 1, 0x20, kDamaged},
      {"a byte of a part's name", true, kInList, 17, 0x01, kDamaged},
      {"a separator turned into a letter", true, kInList, 9, 0x40, kDamaged},
      {"the date", true, kFromEnd, 12, 0x02, kDamaged},
      {"the attributes made hidden and system", true, kFromEnd, 8, 0x06, kDamaged},
      {"a bit of the signature, and a part damaged", true, kInSignature, 3, 0x01, kDamaged},
      {"the whole signature, and a part damaged", true, kInSignature, -1, 0xFF, kDamaged},
      {"list offset + 1", true, kOffsetBy, 1, 0, kDamaged},
      {"list offset + 4", true, kOffsetBy, 4, 0, kDamaged},
      {"list offset + 18", true, kOffsetBy, 18, 0, kDamaged},
      {"list offset - 1", true, kOffsetBy, -1, 0, kDamaged},
      {"list offset - 3", true, kOffsetBy, -3, 0, kDamaged},
      {"list offset - 20", true, kOffsetBy, -20, 0, kDamaged},
      {"7 stray bytes before the record", true, kStrayBytes, 7, 0, kDamaged},
      {"version 1", true, kVersion, 1, 0, kOtherVersion},
      {"version 9", true, kVersion, 9, 0, kOtherVersion},
      {"version 2 with the fields of version 4", true, kVersion, 2, 0, kDamaged},
      {"version 3 without its recovery fields", true, kVersion, 3, 0, kDamaged},
      {"no record: list offset + 2", false, kOffsetBy, 2, 0, kDamaged},
      {"no record: list offset - 2", false, kOffsetBy, -2, 0, kDamaged},
      {"no record: 20 stray bytes before the list", false, kStrayBytes, 20, 0, kDamaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s({30000, 30000, 20000}, ORVIK_EXE, c.withRecord);
    std::string package = ReadBytes(s.package_);
    const size_t trailer = package.size() - pkg::kTrailerSize;
    const pkg::i32 listOffset = pkg::DecodeTrailer(
        reinterpret_cast<const pkg::u8*>(package.data() + trailer)).listOffset;
    auto setOffset = [&](pkg::i32 offset) {
      pkg::PutLE32(reinterpret_cast<pkg::u8*>(&package[trailer + 8]), (pkg::u32)offset);
    };
    switch (c.where) {
      case kInList:
        package[listOffset + c.by] ^= c.mask;
        break;
      case kFromEnd:
        package[package.size() - c.by] ^= c.mask;
        break;
      case kInSignature:
        for (size_t i = 1; i <= 8; ++i) {
          if (c.by < 0 || (long long)i == c.by) package[listOffset - i] ^= c.mask;
        }
        WriteBytes(s.folder_ / "movie.001",
                   std::string(30000, 'x'));  // as long as recorded, other bytes
        break;
      case kOffsetBy:
        setOffset(listOffset + (pkg::i32)c.by);
        break;
      case kStrayBytes: {
        const size_t stub = ReadBytes(HostPath(ORVIK_EXE)).size();
        setOffset(listOffset + (pkg::i32)c.by);  // the list is found where it now is
        package.insert(stub, std::string((size_t)c.by, '\0'));
        break;
      }
      case kVersion:
        package[listOffset - pkg::kRecordFooterSize + 4] = (char)c.by;
        break;
    }
    WriteBytes(s.package_, package);
    s.names_ = s.folder_.Names();
    const std::string part1 = ReadBytes(s.folder_ / "movie.001");

    JoinRun run = RunJoiner(s.package_, s.folder_.Path());

    s.ExpectRefused(run, {"The joiner package\r\n" + s.package_ + "\r\n", c.fragment});
    EXPECT_TRUE(ReadBytes(s.folder_ / "movie.001") == part1) << "a part was changed";
    EXPECT_TRUE(run.questions.empty()) << "refused before any question";
  }
}

TEST(VerifiedJoin, DeviceNamesAreRefusedAtOnce) {
  const struct {
    const char* what;
    std::string list;  // hand-made where no writer would name a source so
  } cases[] = {
      {"target NUL", "NUL|movie.000|"},
      {"target COM1 with an extension", "COM1.avi|COM1.000|"},
      {"a part AUX", "movie.avi|movie.000|AUX|"},
      {"a part nul.txt", "movie.avi|nul.txt|movie.001|"},
      {"a part LPT9 with an extension", "movie.avi|LPT9.txt|"},
      {"a part \"con .txt\"", "movie.avi|movie.000|con .txt|"},
      {"a part CONOUT$", "movie.avi|CONOUT$|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    WriteBytes(folder / "movie.000", "first");
    WriteBytes(folder / "movie.001", "second");
    WriteBytes(folder / "movie.avi", kOlder);
    std::string stub = ReadBytes(HostPath(ORVIK_EXE));
    WriteBytes(folder / "p_.exe", BuildPackage(stub, c.list, -1, 0));
    std::vector<std::string> names = folder.Names();

    JoinRun run = RunJoiner(folder / "p_.exe", folder.Path());

    ASSERT_FALSE(run.timedOut) << "a device part must not be waited on";
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(folder.Names(), names) << "no temporary file may be created";
    EXPECT_EQ(ReadBytes(folder / "movie.avi"), kOlder);
    if (HaveDisplay()) {
      ASSERT_EQ(run.boxes.size(), 1u);
      EXPECT_TRUE(Contains(run.boxes[0].text, "which is a device, not a file"))
          << run.boxes[0].text;
    }
  }
}

// The test build of the joiner fails a read in the middle of the first part, as a bad sector
// would: the read reports no bytes, and that must not be taken for the end of the part.
TEST(VerifiedJoin, ReadFailureInTheMiddleOfAPartFailsTheJoin) {
  Scene s({150000, 150000}, ORVIK_TEST_SEAM_EXE);
  s.ExpectRefused(RunJoiner(s.package_, s.folder_.Path(), {"ORVIK_FAIL_READ=2"}),
                  {"Cannot read the part \"" + s.folder_ / "movie.000" + "\".\r\n"});
}

// An existing file of the original's name that another program holds open without sharing its
// deletion cannot be replaced: refused with the system's reason before the copy. The test
// build fails the copy's first write, so a refusal that came only after the copy had begun
// would name the temporary file instead.
TEST(VerifiedJoin, TargetHeldOpenByAnotherProgramIsRefusedBeforeTheCopy) {
  Scene s({150000, 150000}, ORVIK_TEST_SEAM_EXE);
  HANDLE held = CreateFileA((s.folder_ / "movie.avi").c_str(), GENERIC_READ, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  JoinRun run = RunJoiner(s.package_, s.folder_.Path(), {"ORVIK_FAIL_WRITE=1"});
  CloseHandle(held);
  s.ExpectRefused(run, {"Cannot replace the file \"" + s.folder_ / "movie.avi" + "\".\r\n",
                        "Close the program that holds it."});
}

// The finished file is put on the disk before it replaces anything: a disk that reports a lost
// write only at that flush fails the join, the older file kept and no temporary file left.
TEST(VerifiedJoin, FailedFlushOfTheFinishedFileFailsTheJoin) {
  Scene s({150000, 150000}, ORVIK_TEST_SEAM_EXE);
  s.ExpectRefused(RunJoiner(s.package_, s.folder_.Path(), {"ORVIK_FAIL_FLUSH=1"}),
                  {"Cannot write the temporary file \""});
}

// A list naming one of the package's own files as the file to rebuild is refused before
// anything is written, that file unchanged: with the writer's record (a source named like its
// own first part, split into another folder), and in hand-made lists without a record, the
// names in another case or with trailing dots and spaces too (the file system ignores them).
TEST(VerifiedJoin, TargetThatIsOneOfThePackagesOwnFilesIsRefused) {
  {
    SCOPED_TRACE("the writer's package of x.000");
    TempFolder source, folder;
    const std::string parts[2] = {RandomBytes(5000, 60), RandomBytes(3000, 61)};
    std::vector<PartCheck> checks;
    for (int i = 0; i < 2; ++i) {
      WriteBytes(folder / PartName("x.000", i), parts[i]);
      checks.push_back({parts[i].size(), Crc(parts[i])});
    }
    WriteBytes(source / "x.000", parts[0] + parts[1]);
    WriteJoinerPackage(source / "x.000", folder.Path(), 2, StubOf(ORVIK_EXE), checks);
    const std::vector<std::string> names = folder.Names();

    JoinRun run = RunJoiner(JoinerPackagePath(source / "x.000", folder.Path()), folder.Path());

    ExpectRefused(run, {"names \"x.000\", one of its parts, as the file to re-assemble."});
    EXPECT_EQ(folder.Names(), names);
    EXPECT_TRUE(ReadBytes(folder / "x.000") == parts[0]) << "the part was changed";
  }
  // The parts are named by the rule from the target, so only a target named like a part or like
  // the package (in another case: the file system ignores it) can be one of them. Names with
  // trailing dots or spaces are no bare names at all (CheckListTakesOnlyBareNames...).
  const struct {
    const char* list;
    const char* which;
    const char* base;  // of the parts' names
  } cases[] = {
      {"movie.001|movie.000|movie.001|", "one of its parts", "movie"},
      {"p_.exe|p_.000|p_.001|", "the package itself", "p_"},
      {"P_.EXE|P_.000|P_.001|", "the package itself", "P_"},
  };
  const std::string stub = ReadBytes(HostPath(ORVIK_EXE));
  for (const auto& c : cases) {
    for (bool withRecord : {false, true}) {
      SCOPED_TRACE(std::string(c.list) + (withRecord ? ", with a record" : ", without a record"));
      TempFolder folder;
      const std::string base = c.base;
      WriteBytes(folder / (base + ".000"), "first");
      WriteBytes(folder / (base + ".001"), "second");
      const std::string package =
          BuildPackage(stub, c.list, -1, 0,
                       withRecord ? IntegrityRecord({"first", "second"}, pkg::kFlagUtf8List) : "");
      WriteBytes(folder / "p_.exe", package);
      const std::vector<std::string> names = folder.Names();

      JoinRun run = RunJoiner(folder / "p_.exe", folder.Path());

      ExpectRefused(run, {std::string(", ") + c.which + ", as the file to re-assemble."});
      EXPECT_EQ(folder.Names(), names);
      EXPECT_EQ(ReadBytes(folder / (base + ".000")), "first");
      EXPECT_EQ(ReadBytes(folder / (base + ".001")), "second");
      EXPECT_TRUE(ReadBytes(folder / "p_.exe") == package) << "the package was changed";
    }
  }
}

// An existing file of the original's name that is not the original as recorded (its size or
// its last-write time differs) is replaced only when the user says Yes; No ends the run with
// exit code 1 and nothing changed. A file with the recorded size and time is replaced without
// a question.
TEST(VerifiedJoin, ExistingDifferentTargetIsReplacedOnlyAfterAYes) {
  REQUIRE_DISPLAY("the question is a message box, which needs a display");
  const FILETIME kOtherTime = LocalToFileTime(2011, 1, 2, 3, 4, 6);
  const struct {
    const char* what;
    bool sameSize, sameTime;
    int answer;
  } cases[] = {
      {"other size and time, No", false, false, IDNO},
      {"other size and time, Yes", false, false, IDYES},
      {"same size, other time, No", true, false, IDNO},
      {"other size, same time, Yes", false, true, IDYES},
      {"same size and time: no question", true, true, IDNO},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s({100000, 50001});
    const std::string target = s.folder_ / "movie.avi";
    const std::string older =
        c.sameSize ? RandomBytes(s.original_.size(), 77) : std::string(kOlder);
    WriteBytes(target, older);
    Scene::SetWriteTime(target, c.sameTime ? LastWriteTime(s.sourceFolder_ / "movie.avi")
                                           : kOtherTime);
    const FILETIME olderTime = LastWriteTime(target);

    JoinRun run = RunJoiner(s.package_, s.folder_.Path(), {}, c.answer);

    ASSERT_FALSE(run.timedOut);
    if (c.sameSize && c.sameTime) {
      EXPECT_TRUE(run.questions.empty());
      s.ExpectJoined(run);
      continue;
    }
    ASSERT_EQ(run.questions.size(), 1u);
    EXPECT_EQ(run.questions[0].caption, " Replace file?");
    EXPECT_EQ(run.questions[0].text,
              "The file\r\n" + target + "\r\nalready exists and is not the one this package "
              "re-assembles: it has " + std::to_string(older.size()) + " bytes (the original " +
              std::to_string(s.original_.size()) + ") and was last written " +
              (c.sameTime ? "at the same time as" : "at another time than") +
              " the original.\r\n\r\nReplace it?");
    if (c.answer == IDYES) {
      s.ExpectJoined(run);
    } else {
      EXPECT_EQ(run.exitCode, 1u);
      EXPECT_TRUE(run.boxes.empty()) << "No needs no further box";
      EXPECT_EQ(s.folder_.Names(), s.names_);
      EXPECT_TRUE(ReadBytes(target) == older) << "the existing file was changed";
      EXPECT_EQ(FileTimeDistance(LastWriteTime(target), olderTime), 0);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Closing the window during the join

// The test build reads slowly when told to (ORVIK_READ_DELAY, in ms per read of 60 KiB), so that
// a join of 3 MB lasts several seconds; the window is closed with Alt+F4 typed as real input.
TEST(VerifiedJoin, ClosingTheWindowCancelsTheJoinWithoutABox) {
  REQUIRE_DISPLAY("Wine has no display here, so the joiner shows no window");
  Scene s({1000000, 1000000, 1000000}, ORVIK_TEST_SEAM_EXE);
  s.MakeOlderLikeTheOriginal();  // replaced without a question
  const std::string older = ReadBytes(s.folder_ / "movie.avi");

  const ClosedJoin closed =
      CloseWhileJoining(s.package_, s.folder_.Path(), {"ORVIK_READ_DELAY=40"}, 1500);
  ASSERT_TRUE(closed.started) << "the join did not start";
  EXPECT_TRUE(closed.running) << "it should still be joining, and answer its messages meanwhile";
  EXPECT_TRUE(closed.ended) << "closing the window did not end the join";
  EXPECT_EQ(closed.exitCode, 1u);
  EXPECT_FALSE(closed.boxSeen) << "a cancel the user asked for shows no box";
  EXPECT_EQ(s.folder_.Names(), s.names_) << "the temporary file must be deleted";
  EXPECT_TRUE(ReadBytes(s.folder_ / "movie.avi") == older) << "the older file was changed";
}



// ---------------------------------------------------------------------------------------------
// A parts' folder that cannot be written (a disc, a read-only share)

// The test build refuses the temporary file in the parts' folder as a read-only medium does
// (ORVIK_READ_ONLY_FOLDER): the tests run as a user whom Wine lets write everywhere.
TEST(VerifiedJoin, AReadOnlyPartsFolderOffersTheDesktopAndRebuildsThereExactly) {
  REQUIRE_DISPLAY("Wine has no display here, so the joiner cannot ask");
  wchar_t desktopW[MAX_PATH];
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT,
                             desktopW),
            S_OK);
  CreateDirectoryW(desktopW, nullptr);
  const std::string desktop = Narrow(desktopW) + "\\";
  struct Case {
    const char* what;
    int answer;
  } cases[] = {{"Yes: rebuilt on the Desktop", IDYES}, {"No: nothing done", IDNO}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s({150000, 150000, 7});
    DeleteFileA((s.folder_ / "movie.avi").c_str());  // a disc holds the set alone
    // The original was hidden: the rebuilt file must be too, with the original's time.
    const std::string source = s.sourceFolder_ / "movie.avi";
    SetFileAttributesA(source.c_str(), FILE_ATTRIBUTE_HIDDEN);
    std::vector<PartCheck> checks;
    for (const std::string& part : s.parts_) {
      const std::string bytes = ReadBytes(s.folder_ / part);
      checks.push_back({bytes.size(), Crc(bytes)});
    }
    WriteJoinerPackage(source, s.folder_.Path(), (int)s.parts_.size(), StubOf(ORVIK_TEST_SEAM_EXE),
                       checks);
    const std::string target = desktop + "movie.avi";
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(target.c_str());
    std::vector<std::pair<std::string, std::string>> before;
    for (const std::string& name : s.folder_.Names()) before.push_back({name, ReadBytes(s.folder_ / name)});

    JoinRun run =
        RunJoiner(s.package_, s.folder_.Path(), {"ORVIK_READ_ONLY_FOLDER=1"}, c.answer);

    ASSERT_FALSE(run.timedOut);
    ASSERT_EQ(run.questions.size(), 1u);
    EXPECT_EQ(run.questions[0].caption, " Folder read-only");
    EXPECT_EQ(run.questions[0].text,
              "The folder\r\n" + s.folder_.Path() + "\r\ncannot be written to.\r\n\r\n"
              "Re-assemble \"movie.avi\" on the Desktop instead, in\r\n" + desktop + " ?");
    std::vector<std::pair<std::string, std::string>> after;
    for (const std::string& name : s.folder_.Names()) after.push_back({name, ReadBytes(s.folder_ / name)});
    EXPECT_TRUE(after == before) << "the parts' folder was changed";
    if (c.answer == IDYES) {
      EXPECT_EQ(run.exitCode, 0u);
      ASSERT_EQ(run.boxes.size(), 1u);
      EXPECT_EQ(run.boxes[0].text, "File fully re-assembled.");
      EXPECT_TRUE(ReadBytes(target) == s.original_) << "content differs";
      EXPECT_LE(FileTimeDistance(LastWriteTime(target), LastWriteTime(source)), 20000000);
      EXPECT_EQ(GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_HIDDEN,
                DWORD{FILE_ATTRIBUTE_HIDDEN});
      for (const std::string& name : NamesIn(desktop))
        EXPECT_EQ(name.find("orv"), std::string::npos) << "a temporary file was left: " << name;
    } else {
      EXPECT_EQ(run.exitCode, 1u);
      EXPECT_FALSE(testcommon::Exists(target));
    }
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(target.c_str());
  }
}

}  // namespace
