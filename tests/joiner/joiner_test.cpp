// The joiner program under Wine: packages built here from the real Orvik.exe, started in a
// scratch folder holding the parts. Where Wine has a display, the runner answers the joiner's
// message boxes and records their texts; without one, MessageBoxA returns at once and only exit
// codes and files are checked.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cctype>
#include <string>
#include <vector>

#include "package_format.h"
#include "tests/common/log_pixels.h"
#include "tests/joiner/joiner_harness.h"

namespace {

using namespace joiner_test;

// Joins files for real and judges the outcome from outside the process. A joining test lays out
// parts and a package from BuildPackage in a scratch folder, hands the package to RunJoiner, and
// compares the returned JoinRun and the folder's names and bytes with what should be left.
// ExpectSucceeded and ExpectRefused judge the run itself, while the folder is checked by the
// tests. Listings are compared whole, so a forgotten temporary file fails a test; a listing kept
// for comparison has to be taken after the test's last own change to the folder.
const char kSuccessText[] = "File fully re-assembled.";
const char kSuccessCaption[] = " Finished ok";
// The attributes compared after a join. The archive bit is left out, so a case may ask for
// FILE_ATTRIBUTE_ARCHIVE without the test depending on it.
const uint32_t kProtectedBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                FILE_ATTRIBUTE_SYSTEM;

// Read once, at the first call, and kept until the process ends, so the reference may be held
// across runs.
const std::string& Stub() {
  static const std::string stub = ReadBytes(HostPath(ORVIK_EXE));
  return stub;
}

// The build that obeys ORVIK_FAIL_WRITE=k and ORVIK_FAIL_READ=k in its environment. Tests that
// inject no failure take Stub() instead.
const std::string& SeamStub() {
  static const std::string stub = ReadBytes(HostPath(ORVIK_TEST_SEAM_EXE));
  return stub;
}

// The ASSERTs leave only this function, not the calling test, so a caller that goes on to index
// run.boxes must check its size again. Without a display the exit code is the whole verdict.
void ExpectSucceeded(const JoinRun& run) {
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0u);
  if (!HaveDisplay()) return;
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].caption, kSuccessCaption);
  EXPECT_EQ(run.boxes[0].text, kSuccessText);
}

// ---------------------------------------------------------------------------------------------
// Successful joins

struct JoinCase {
  const char* what;
  std::string target;
  // Entry i is the length of part i. A length of 0 makes an empty part that is still written,
  // listed and counted.
  std::vector<size_t> partSizes;
  int32_t date;           // kUnknownDate: not stored
  uint32_t attributes;    // kUnknownAttributes: not stored
  size_t existingTarget;  // bytes of an older file of the target's name, 0: none
};

// GoogleTest finds this by the parameter's type and prints the case's words in a failure, in place
// of a dump of the structure's bytes.
void PrintTo(const JoinCase& c, std::ostream* os) { *os << c.what; }

// DOS time counts seconds in steps of two, so the even 30 comes back exactly, where 31 would come
// back as 30. That is what lets the test demand a distance of 0 from kDateTime, which must be
// built from the same six numbers.
const int32_t kDate = DosDate(2020, 5, 17, 13, 45, 30);
const FILETIME kDateTime = LocalToFileTime(2020, 5, 17, 13, 45, 30);

class JoinerJoins : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinerJoins, RebuildsTheFileByteForByteWithTimeAndAttributes) {
  const JoinCase& c = GetParam();
  TempFolder folder;
  std::string original;
  std::vector<std::string> partNames;
  for (size_t i = 0; i < c.partSizes.size(); ++i) {
    // A different seed for each part makes their bytes differ, so parts joined in the wrong order
    // or twice show up in the comparison with original.
    std::string part = RandomBytes(c.partSizes[i], (uint32_t)(i + 7));
    original += part;
    partNames.push_back(PartName(c.target, (int)i));
    WriteBytes(folder / partNames.back(), part);
  }
  // With 500,000 old bytes and 300 new ones, a target overwritten in place without being cut would
  // keep its old length and fail the size check below.
  if (c.existingTarget > 0) WriteBytes(folder / c.target, RandomBytes(c.existingTarget, 99));
  std::string package = "joined_.exe";
  WriteBytes(folder / package,
             BuildPackage(Stub(), PartList(c.target, (int)partNames.size()), c.date,
                          c.attributes));
  std::vector<std::string> expectedNames = partNames;
  expectedNames.push_back(package);
  // The target joins the expected names only if no part already has its name, because a folder
  // listing holds a name once.
  if (std::find(partNames.begin(), partNames.end(), c.target) == partNames.end()) {
    expectedNames.push_back(c.target);
  }

  // Taken before the start, so that a file written during the run carries a time close to it when
  // the package stores no date.
  FILETIME before;
  GetSystemTimeAsFileTime(&before);
  JoinRun run = RunJoiner(folder / package, folder.Path());

  ExpectSucceeded(run);
  EXPECT_TRUE(run.questions.empty()) << "without a record an existing file is replaced unasked";
  if (HaveDisplay()) {
    EXPECT_EQ(run.window.progressHigh, (int)partNames.size());
    EXPECT_EQ(run.window.progressPos, (int)partNames.size()) << "every part, empty or not, counts";
  }
  EXPECT_EQ(folder.Names(), Sorted(expectedNames)) << "no temporary file may be left";
  std::string rebuilt = ReadBytes(folder / c.target);
  EXPECT_EQ(rebuilt.size(), original.size());
  // Compared inside EXPECT_TRUE so that a failure prints the short message and not both contents,
  // which in the first case are 184,328 random bytes each.
  EXPECT_TRUE(rebuilt == original) << "content differs";

  FILETIME written = LastWriteTime(folder / c.target);
  if (c.date == pkg::kUnknownDate) {
    // The distance is in 100 ns units, so 600,000,000 of them are 60 seconds, the time RunJoiner
    // allows a run.
    EXPECT_LT(FileTimeDistance(written, before), 600000000LL) << "expected the time of writing";
  } else {
    EXPECT_EQ(FileTimeDistance(written, kDateTime), 0);
  }
  DWORD attributes = GetFileAttributesA((folder / c.target).c_str());
  // With no attributes stored, none of the protected bits may appear on the result, hence 0 and
  // not the marker value itself.
  uint32_t expected = c.attributes == pkg::kUnknownAttributes ? 0 : c.attributes;
  EXPECT_EQ(attributes & kProtectedBits, expected & kProtectedBits);
}

// The first case has parts of 122,887, 61,440 and 1 bytes: a length with a remainder, an even
// multiple and the shortest part that is not empty. The last case stores neither date nor
// attributes, which takes the other branch of both checks in the test body.
INSTANTIATE_TEST_SUITE_P(
    Cases, JoinerJoins,
    ::testing::Values(
        JoinCase{"three parts over several buffers, read-only", "movie.avi",
                 {61440 * 2 + 7, 61440, 1}, kDate,
                 FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, 0},
        JoinCase{"hidden file, an empty part in the middle", "notes.txt", {1000, 0, 5}, kDate,
                 FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE, 0},
        JoinCase{"no extension, one part", "README", {4096}, kDate, FILE_ATTRIBUTE_ARCHIVE, 0},
        JoinCase{"longer existing target replaced", "movie.avi", {100, 200}, kDate,
                 FILE_ATTRIBUTE_ARCHIVE, 500000},
        JoinCase{"unknown date and attributes", "data.bin", {3000, 3000},
                 pkg::kUnknownDate, pkg::kUnknownAttributes, 0}),
    [](const ::testing::TestParamInfo<JoinCase>& info) {
      // GoogleTest takes only letters, digits and underscores in a case name, and the names must
      // differ. "no extension, one part" becomes "no_extension__one_part", so two descriptions
      // that differ only in punctuation would clash.
      std::string name = info.param.what;
      for (char& ch : name) {
        // isalnum is undefined for negative values, which a plain char above 0x7F can have; the
        // cast keeps the argument in range.
        if (!isalnum((unsigned char)ch)) ch = '_';
      }
      return name;
    });

// ---------------------------------------------------------------------------------------------
// Damaged packages

struct DamagedCase {
  const char* what;
  std::string package;  // built from the stub
  std::vector<std::string> fragments;
};

TEST(JoinerRefuses, DamagedPackagesCreateNothing) {
  const std::string& stub = Stub();
  std::string good = BuildPackage(stub, PartList("movie.avi", 2), kDate, 0);
  // Shortening a package makes other bytes its last four, which are read as the list offset. Five
  // bytes off the 12-byte trailer leave the date's last byte and three attribute bytes there;
  // stopping 12 bytes into the list leaves "movie.avi|mo", so "i|mo" is taken as the offset. Both
  // must be refused, but for a reason that may vary.
  const DamagedCase cases[] = {
      {"the stub alone", stub, {"is damaged or incomplete: it carries no part list"}},
      // Cut off, the last bytes hold some other number: where it points is chance.
      {"cut in the trailer", good.substr(0, good.size() - 5), {}},
      {"cut in the part list", good.substr(0, stub.size() + 12), {}},
      {"list offset past the end",
       [&] {
         std::string p = good;
         // The offset is stored lowest byte first in the last four bytes, so this sets bits 16 to
         // 23 and makes it at least 0x7F0000 (8,323,072). The case needs a package smaller than
         // that.
         p[p.size() - 2] = 0x7F;
         return p;
       }(),
       {"carries no part list"}},
      {"list not ending with |",
       BuildPackage(stub, "movie.avi|movie.000|movie.001", kDate, 0),
       {"does not end with \"|\""}},
      {"no part named", BuildPackage(stub, "movie.avi|", kDate, 0), {"names no part"}},
      {"target outside the folder",
       BuildPackage(stub, "..\\movie.avi|movie.000|movie.001|", kDate, 0),
       {"\"..\\movie.avi\", which is not a file name of this folder"}},
      {"part outside the folder",
       BuildPackage(stub, "movie.avi|movie.000|..\\movie.001|", kDate, 0),
       {"\"..\\movie.001\""}},
      {"absolute target", BuildPackage(stub, "C:\\movie.avi|movie.000|movie.001|", kDate, 0),
       {"\"C:\\movie.avi\""}},
      // Creating it would destroy the part before it is read.
      {"target named like its first part", BuildPackage(stub, "movie.000|movie.000|movie.001|",
                                                        kDate, 0),
       {"its part list names \"movie.000\", one of its parts, as the file to re-assemble."}},
  };
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder outer;
    // The package runs one level down, so a target such as "..\movie.avi" would land in outer,
    // where the listing below would show it.
    CreateDirectoryA((outer / "run").c_str(), nullptr);
    // Keeps its closing backslash: names are appended to it directly here and in the expected
    // message.
    std::string folder = outer / "run\\";
    // Both parts and an older target are in place, so a joiner that overlooked the damage would
    // have what it needs to go on and would give itself away.
    WriteBytes(folder + "movie.000", "first");
    WriteBytes(folder + "movie.001", "second");
    WriteBytes(folder + "movie.avi", "older file");
    WriteBytes(folder + "p_.exe", c.package);

    JoinRun run = RunJoiner(folder + "p_.exe", folder);

    std::vector<std::string> fragments = c.fragments;
    fragments.push_back("The joiner package\r\n" + folder + "p_.exe\r\nis damaged or incomplete: ");
    ExpectRefused(run, fragments);
    EXPECT_EQ(outer.Names(), std::vector<std::string>{"run"});
    EXPECT_EQ(ReadBytes(folder + "movie.avi"), "older file");
    EXPECT_EQ(NamesIn(folder),
              (std::vector<std::string>{"movie.000", "movie.001", "movie.avi", "p_.exe"}));
  }
}

// ---------------------------------------------------------------------------------------------
// Failures before and during the copy leave the existing target as it was and no temporary file

class JoinerFailure : public ::testing::Test {
 protected:
  // movie.avi in three parts of several buffers each, and an older movie.avi.
  void SetUp() override {
    // 150,000 bytes a part gives the failure tests several reads and writes to choose from; the
    // counts in the seam cases depend on this size.
    for (int i = 0; i < 3; ++i) {
      WriteBytes(folder_ / PartName("movie.avi", i), RandomBytes(150000, i));
    }
    WriteBytes(folder_ / "movie.avi", kOlder);
    // Has to follow the write, which would set the time to now.
    SetFileTime(folder_ / "movie.avi", kOlderTime);
    names_ = folder_.Names();
  }

  // Takes the listing again because the one from SetUp lacks movie_.exe. A test that changes the
  // folder after this call must refresh names_ itself, or ExpectUntouched blames the joiner for
  // the test's own change.
  void WritePackage(const std::string& stub) {
    WriteBytes(folder_ / "movie_.exe", BuildPackage(stub, PartList("movie.avi", 3), kDate, 0));
    names_ = folder_.Names();
  }

  // The older movie.avi is intact and nothing was added or removed.
  void ExpectUntouched() {
    EXPECT_EQ(folder_.Names(), names_);
    EXPECT_EQ(ReadBytes(folder_ / "movie.avi"), kOlder);
    // The time tells a file left alone from one replaced by a copy with the same bytes.
    EXPECT_EQ(FileTimeDistance(LastWriteTime(folder_ / "movie.avi"), kOlderTime), 0);
  }

  // Sets only the last write time; the null pointers leave creation and access times as they are.
  // It hides the system function of the same name inside the class, which is why the body calls
  // that one with a leading ::.
  static void SetFileTime(const std::string& path, const FILETIME& time) {
    HANDLE f = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    ::SetFileTime(f, nullptr, nullptr, &time);
    CloseHandle(f);
  }

  const std::string kOlder = "an older movie.avi that must survive";
  // An even second, so a file system that keeps times in two-second steps still holds it exactly.
  const FILETIME kOlderTime = LocalToFileTime(2011, 1, 2, 3, 4, 6);
  TempFolder folder_;
  std::vector<std::string> names_;
};

TEST_F(JoinerFailure, MissingPartIsNamedAndNothingIsWritten) {
  WritePackage(Stub());
  DeleteFileA((folder_ / "movie.001").c_str());
  // The deleted part has to leave the listing too, since WritePackage recorded it as present.
  names_ = folder_.Names();

  JoinRun run = RunJoiner(folder_ / "movie_.exe", folder_.Path());

  // Named with the folder searched, and what the user must do.
  ExpectRefused(run, {"The part \"movie.001\" is not in the folder\r\n" + folder_.Path() +
                          "\r\nAll parts must be beside the package."});
  // The size is tested again because ExpectRefused may have recorded a failure without ending this
  // test, and boxes[0] would then not exist.
  if (HaveDisplay() && run.boxes.size() == 1) {
    EXPECT_FALSE(run.boxes[0].mainWindowEnabled) << "the error box must be task-modal";
    EXPECT_TRUE(run.window.found);
    EXPECT_FALSE(run.window.visible) << "no \"Please wait\" behind the error";
    EXPECT_EQ(run.window.progressPos, 0) << "no part may be copied before all are found";
  }
  ExpectUntouched();
}

TEST_F(JoinerFailure, PartHeldWithoutSharingIsNamedAndNothingIsWritten) {
  WritePackage(Stub());
  // Share mode 0 makes any other open of the file fail while its name stays in the folder, which
  // tells "cannot open" from "not there". It is the last part, so the two before it pass their
  // check and still nothing may be written.
  HANDLE held = CreateFileA((folder_ / "movie.002").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  JoinRun run = RunJoiner(folder_ / "movie_.exe", folder_.Path());
  // Released before the checks, so that no handle of the test's own is in the way of them or of
  // removing the folder.
  CloseHandle(held);

  // The slash binds tighter than the plus signs, so the path is put together first and the quotes
  // are added around it.
  ExpectRefused(run, {"Cannot open the part \"" + folder_ / "movie.002" + "\""});
  ExpectUntouched();
}

struct SeamCase {
  const char* what;
  std::string environment;
  std::vector<std::string> fragments;
};

// The test build of the joiner fails its k-th write or read when told so.
TEST_F(JoinerFailure, FailedWriteOrReadMidwayDeletesTheTemporaryFile) {
  WritePackage(SeamStub());
  // A count must fall where its fragment says: the sixth read belongs to movie.001 only with the
  // part size chosen in SetUp. The first fragment ends in "orv" with no closing quote, because
  // only the beginning of the temporary file's name is known.
  const SeamCase cases[] = {
      {"fourth write fails (disk full)", "ORVIK_FAIL_WRITE=4",
       {"Cannot write the temporary file \"" + folder_.Path() + "orv"}},
      {"first write fails", "ORVIK_FAIL_WRITE=1", {"Cannot write the temporary file"}},
      {"sixth read fails (second part)", "ORVIK_FAIL_READ=6",
       {"Cannot read the part \"" + folder_ / "movie.001" + "\""}},
  };
  for (const SeamCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The runs share one folder and one package, so a case starts from what the case before it
    // left; the check after each run keeps a leftover from being blamed on the next.
    JoinRun run = RunJoiner(folder_ / "movie_.exe", folder_.Path(), {c.environment});
    ExpectRefused(run, c.fragments);
    ExpectUntouched();
  }
}

TEST_F(JoinerFailure, ProtectedTargetIsNotReplaced) {
  WritePackage(Stub());
  const struct {
    const char* what;
    DWORD attributes;
  } cases[] = {
      {"read-only", FILE_ATTRIBUTE_READONLY},
      {"hidden", FILE_ATTRIBUTE_HIDDEN},
      {"system", FILE_ATTRIBUTE_SYSTEM},
  };
  std::string notKept;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string target = folder_ / "movie.avi";
    ASSERT_TRUE(SetFileAttributesA(target.c_str(), c.attributes));
    // Read back because a file system can accept the call and drop the bit. Such a case would test
    // an ordinary file, which is replaced, so it is noted and passed over.
    if ((GetFileAttributesA(target.c_str()) & c.attributes) == 0) {
      SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
      notKept += std::string(" ") + c.what;
      continue;
    }
    JoinRun run = RunJoiner(folder_ / "movie_.exe", folder_.Path());
    // Cleared before the checks, so that a failed expectation cannot leave a read-only file
    // behind, which Windows refuses to delete.
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    ExpectRefused(run, {"Cannot create the file \"" + target + "\"",
                        "read-only, hidden or system"});
    ExpectUntouched();
  }
  // Comes after the loop so that the attributes the file system does keep are still tested.
  if (!notKept.empty()) GTEST_SKIP() << "this file system does not keep the attributes:" << notKept;
}

TEST_F(JoinerFailure, FolderOfTheTargetsNameIsNotReplaced) {
  WritePackage(Stub());
  ASSERT_TRUE(DeleteFileA((folder_ / "movie.avi").c_str()));
  ASSERT_TRUE(CreateDirectoryA((folder_ / "movie.avi").c_str(), nullptr));
  // A file inside shows whether the folder was emptied or removed and made anew, which its name
  // alone would not.
  WriteBytes(folder_ / "movie.avi\\inside.txt", "kept");
  names_ = folder_.Names();

  JoinRun run = RunJoiner(folder_ / "movie_.exe", folder_.Path());

  ExpectRefused(run, {"a folder of that name exists"});
  // ExpectUntouched does not fit here, since it reads movie.avi as a file.
  EXPECT_EQ(folder_.Names(), names_);
  EXPECT_EQ(ReadBytes(folder_ / "movie.avi\\inside.txt"), "kept");
}

// A sparse part far larger than the free space: the joiner must refuse before copying. The test
// build is used with its first write failing, so that a joiner that did not check could not
// fill the disk.
TEST_F(JoinerFailure, NotEnoughFreeSpaceIsReportedWithBothFigures) {
  WritePackage(SeamStub());
  const int64_t sparseSize = 1LL << 42;  // 4 TiB
  ULARGE_INTEGER available;
  // Asks for the bytes available to this user, which a quota can make fewer than the volume's free
  // bytes.
  ASSERT_TRUE(GetDiskFreeSpaceExA(folder_.Path().c_str(), &available, nullptr, nullptr));
  if (available.QuadPart >= (ULONGLONG)sparseSize) GTEST_SKIP() << "the volume has 4 TiB free";
  HANDLE big = CreateFileA((folder_ / "movie.001").c_str(), GENERIC_WRITE, 0, nullptr,
                           TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(big, INVALID_HANDLE_VALUE);
  LARGE_INTEGER at;
  at.QuadPart = sparseSize;
  // Moving the pointer and setting the end there gives the file its length without writing data.
  // If the move fails, SetEndOfFile is not called and the test is skipped.
  BOOL sized = SetFilePointerEx(big, at, nullptr, FILE_BEGIN) && SetEndOfFile(big);
  CloseHandle(big);
  if (!sized) GTEST_SKIP() << "this file system cannot hold a sparse 4 TiB file";
  names_ = folder_.Names();

  JoinRun run = RunJoiner(folder_ / "movie_.exe", folder_.Path(), {"ORVIK_FAIL_WRITE=1"});

  // 150,000 + 4,398,046,511,104 + 150,000 makes "4398046811104 bytes are needed, ". The free
  // figure is not compared, as it can change between the test's query and the joiner's.
  std::string needed = std::to_string(150000 + sparseSize + 150000) + " bytes are needed, ";
  ExpectRefused(run, {"Not enough free disk space to re-assemble\r\n" + folder_ / "movie.avi",
                      needed, " bytes are free."});
  ExpectUntouched();
}

// ---------------------------------------------------------------------------------------------
// More parts than the joiner keeps open between its check and the copy (4,096): the parts
// beyond them are checked by their attributes and opened by the reader, which must fail as
// cleanly.

TEST(JoinerManyParts, PartsBeyondThoseKeptOpenAreCheckedAndJoinedToo) {
  const int kParts = 4096 + 5;
  // Counted from 0, parts 0 to 4095 are the first 4,096, so 4098 is the third of the five beyond
  // them.
  const int kLate = 4096 + 2;  // a part the reader opens itself
  const struct {
    const char* what;
    bool removeLate, holdLate;
    std::string fragment;
  } cases[] = {
      {"all there", false, false, ""},
      {"a late part missing", true, false, "\" is not in the folder\r\n"},
      {"a late part held without sharing", false, true, "Cannot open the part \""},
  };
  // All three runs use this folder, so a round puts back what it took away.
  TempFolder folder;
  std::string original;
  std::vector<std::string> contents;
  for (int i = 0; i < kParts; ++i) {
    // Lengths run from 1 to 7 bytes and repeat, which keeps 4,101 parts down to 16,401 bytes in
    // all, with none empty.
    contents.push_back(RandomBytes(1 + i % 7, (uint32_t)i));
    original += contents.back();
    WriteBytes(folder / PartName("many.bin", i), contents.back());
  }
  WriteBytes(folder / "many_.exe",
             BuildPackage(Stub(), PartList("many.bin", kParts), kDate, FILE_ATTRIBUTE_ARCHIVE,
                          IntegrityRecord(contents, pkg::kFlagUtf8List)));
  const std::string late = folder / PartName("many.bin", kLate);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Written anew in each round because the successful first one replaces it.
    WriteBytes(folder / "many.bin", "an older file");
    if (c.removeLate) {
      ASSERT_TRUE(DeleteFileA(late.c_str()));
    }
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.holdLate) {
      held = CreateFileA(late.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE);
    }
    // Taken after the part is removed and with the target already present, so the same listing is
    // right for success and for refusal.
    std::vector<std::string> names = folder.Names();

    // Should the joiner ask before replacing the existing file, RunJoiner's default answer is Yes.
    JoinRun run = RunJoiner(folder / "many_.exe", folder.Path());
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);

    if (c.fragment.empty()) {
      ExpectSucceeded(run);
      EXPECT_TRUE(ReadBytes(folder / "many.bin") == original) << "content differs";
    } else {
      // A missing part by its name and the folder searched, one held by its path.
      ExpectRefused(run, {c.removeLate ? PartName("many.bin", kLate) + c.fragment + folder.Path()
                                       : c.fragment + late + "\""});
      EXPECT_EQ(ReadBytes(folder / "many.bin"), "an older file");
    }
    EXPECT_EQ(folder.Names(), names) << "no temporary file may be left";
    // The next case opens this part with OPEN_EXISTING and needs it back.
    if (c.removeLate) WriteBytes(late, contents[kLate]);
  }
}

// ---------------------------------------------------------------------------------------------
// The program file's own resources

TEST(JoinerProgram, ManifestAndVersionAreThere) {
  const std::string exe = HostPath(ORVIK_EXE);
  const std::string manifest = ResourceOf(exe, MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1));
  ASSERT_FALSE(manifest.empty()) << "Orvik.exe has no manifest";
  for (const char* entry : {
           "<requestedExecutionLevel level=\"asInvoker\"/>",
           "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
           "<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>",  // Windows 7
           "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",  // Windows 10
           "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true"
           "</longPathAware>",
       }) {
    EXPECT_NE(manifest.find(entry), std::string::npos) << entry << " missing in\n" << manifest;
  }
  // The fixed version information: 1.0.0.9.
  const std::string version = ResourceOf(exe, MAKEINTRESOURCEA(16), MAKEINTRESOURCEA(1));
  // The search text holds no zero byte, so it can be passed as a plain C string. It marks where
  // the fixed block starts; the two version words lie 8 and 12 bytes after it.
  const size_t at = version.find("\xbd\x04\xef\xfe");
  ASSERT_NE(at, std::string::npos) << "no fixed version information";
  // Covers both copies below, the second of which ends at byte 16.
  ASSERT_GE(version.size(), at + 16);
  uint32_t major = 0, minor = 0;
  // Copied rather than read through a pointer, because the block can lie at any address within the
  // string. Each word holds two numbers of 16 bits: 0x00010000 is 1.0 and 0x00000009 is 0.9.
  memcpy(&major, version.data() + at + 8, 4);
  memcpy(&minor, version.data() + at + 12, 4);
  EXPECT_EQ(major, 0x00010000u);
  EXPECT_EQ(minor, 0x00000009u);
}

// ---------------------------------------------------------------------------------------------
// The window, seen while the success box is up

TEST(JoinerWindow, ShowsProgressAtThePointerAndReportsSuccess) {
  REQUIRE_DISPLAY("Wine has no display here, so the joiner shows no window");
  TempFolder folder;
  for (int i = 0; i < 5; ++i) WriteBytes(folder / PartName("a.dat", i), RandomBytes(1000, i));
  WriteBytes(folder / "a_.exe", BuildPackage(Stub(), PartList("a.dat", 5), kDate, 0));
  ASSERT_TRUE(SetCursorPos(123, 77));

  JoinRun run = RunJoiner(folder / "a_.exe", folder.Path());

  ExpectSucceeded(run);
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_TRUE(run.boxes[0].mainWindowEnabled) << "the success box is not task-modal";
  const WindowState& w = run.window;
  ASSERT_TRUE(w.found);
  EXPECT_EQ(w.className, "GenericMain");
  // At the end: all of it, and the last part copied.
  EXPECT_EQ(w.caption, "100 % Re-assembling...");
  // The pointer was put at 123,77, but in a long test run Wine sometimes puts it back in the
  // middle of the screen before the joiner starts; the window must be where the pointer is.
  EXPECT_EQ(w.rect.left, w.cursor.x);
  EXPECT_EQ(w.rect.top, w.cursor.y);
  EXPECT_EQ(w.rect.right - w.rect.left, 310);
  EXPECT_EQ(w.rect.bottom - w.rect.top, 100);  // 80 and one line more for the part being copied
  EXPECT_EQ(_stricmp(w.progressClass.c_str(), "msctls_progress32"), 0) << w.progressClass;
  EXPECT_EQ(w.progressRect.left, 10);
  EXPECT_EQ(w.progressRect.top, 10);
  EXPECT_EQ(w.progressRect.right - w.progressRect.left, 280);
  EXPECT_EQ(w.progressRect.bottom - w.progressRect.top, 15);
  EXPECT_EQ(w.progressLow, 0);
  EXPECT_EQ(w.progressHigh, 5);
  EXPECT_EQ(w.progressPos, 5);
  EXPECT_EQ(w.text, "Please wait :: re-assembling partial files ...\r\na.004");
  EXPECT_EQ(w.textRect.left, 10);
  EXPECT_EQ(w.textRect.top, 30);
  EXPECT_EQ(w.textRect.right - w.textRect.left, 290);
  EXPECT_EQ(w.textRect.bottom - w.textRect.top, 40);
}

using testcommon::LogPixelsSetting;

// Adding 48, half of 96, rounds to the nearest pixel for values that are not negative: 15 at 144
// DPI is 2208 / 96 = 23, where plain division would give 22.
int Scaled(int value, int dpi) { return (value * dpi + 48) / 96; }

// At 144 and 192 DPI every figure of the window is 1.5 and 2 times the one at 96 (the test
// above), to a pixel, but for the text's box, 8 pixels (96 DPI) wider for its outline font.
TEST(JoinerWindow, ScalesWithTheDisplaysResolution) {
  REQUIRE_DISPLAY("Wine has no display here, so the joiner shows no window");
  LogPixelsSetting setting;
  for (int dpi : {144, 192}) {
    SCOPED_TRACE(dpi);
    setting.Set(dpi);
    TempFolder folder;
    for (int i = 0; i < 2; ++i) WriteBytes(folder / PartName("a.dat", i), RandomBytes(100, i));
    WriteBytes(folder / "a_.exe", BuildPackage(Stub(), PartList("a.dat", 2), kDate, 0));

    JoinRun run = RunJoiner(folder / "a_.exe", folder.Path());

    ExpectSucceeded(run);
    const WindowState& w = run.window;
    ASSERT_TRUE(w.found);
    EXPECT_NEAR(w.rect.right - w.rect.left, Scaled(310, dpi), 1);
    EXPECT_NEAR(w.rect.bottom - w.rect.top, Scaled(100, dpi), 1);
    EXPECT_NEAR(w.progressRect.left, Scaled(10, dpi), 1);
    EXPECT_NEAR(w.progressRect.top, Scaled(10, dpi), 1);
    EXPECT_NEAR(w.progressRect.right - w.progressRect.left, Scaled(280, dpi), 1);
    EXPECT_NEAR(w.progressRect.bottom - w.progressRect.top, Scaled(15, dpi), 1);
    EXPECT_NEAR(w.textRect.left, Scaled(10, dpi), 1);
    EXPECT_NEAR(w.textRect.top, Scaled(30, dpi), 1);
    EXPECT_NEAR(w.textRect.right - w.textRect.left, Scaled(298, dpi), 1);
    EXPECT_LE(w.textRect.right, w.rect.right - w.rect.left - 2) << "within the client area";
    EXPECT_NEAR(w.textRect.bottom - w.textRect.top, Scaled(40, dpi), 1);
    EXPECT_EQ(w.text, "Please wait :: re-assembling partial files ...\r\na.001");
  }
}

}  // namespace
