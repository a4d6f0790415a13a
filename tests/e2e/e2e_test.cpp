// From end to end under Wine: a file split by the engine's split job, its joiner package written
// by the engine's writer with the joiner this test program carries as RCDATA "SPLITJOINER" (as
// Velkan does), then the package started in the parts' folder; and the batch script run by the
// command interpreter.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <string>
#include <vector>

#include "splitter/base/Text.h"
#include "splitter/engine/BatchScript.h"
#include "splitter/engine/Crc32.h"
#include "splitter/engine/JoinerPackage.h"
#include "splitter/engine/SplitJob.h"
#include "tests/engine/engine_test_util.h"
#include "tests/joiner/joiner_harness.h"

namespace {

using namespace joiner_test;
using enginetest::RunBatch;

const uint32_t kKeptBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
const int64_t kTwoSeconds = 20000000;  // in 100 ns units

// Splits source into folder with the engine's job. Returns the number of parts written, and in
// *checks what the job computed of each (size and CRC-32); fails the test when the job fails.
int Split(const std::string& source, const std::string& folder, int64_t partSize,
          std::vector<PartCheck>* checks = nullptr) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  EXPECT_TRUE(GetFileAttributesExW(WinPath(source).c_str(), GetFileExInfoStandard, &data));
  int64_t total = (int64_t)data.nFileSizeHigh << 32 | data.nFileSizeLow;
  const std::atomic<bool> cancel{false};
  const TSplitResult result = TSplitJob({source, folder, partSize, total}).Run(nullptr, cancel);
  EXPECT_FALSE(result.failed) << result.errorText;
  if (checks) {
    checks->clear();
    for (const TPartInfo& part : result.parts)
      checks->push_back({static_cast<uint64_t>(part.size), part.crc});
  }
  return result.PartCount();
}

std::string StubOf(const char* unixPath) { return ReadBytes(HostPath(unixPath)); }

std::vector<char> Bytes(const std::string& s) { return std::vector<char>(s.begin(), s.end()); }

void SetTimeAndAttributes(const std::string& path, const FILETIME& time, DWORD attributes) {
  HANDLE f = CreateFileW(WinPath(path).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  SetFileTime(f, nullptr, nullptr, &time);
  CloseHandle(f);
  ASSERT_TRUE(SetFileAttributesW(WinPath(path).c_str(), attributes));
}

// A source file in its own folder and a second folder for the parts.
struct Folders {
  TempFolder sourceFolder;
  TempFolder partsFolder;
};

// A folder inside `parent` (ending in "\\") named `first`, then nested folders until its path
// passes 300 characters (UTF-16 units). Ends in "\\".
std::string DeepFolder(const std::string& parent, const std::string& first) {
  std::string path = parent + first;
  EXPECT_TRUE(CreateDirectoryW(WinPath(path).c_str(), nullptr));
  while (Widen(path).size() <= 300)
    EXPECT_TRUE(CreateDirectoryW(WinPath(path += "\\" + std::string(60, 'd')).c_str(), nullptr));
  return path + "\\";
}

// ---------------------------------------------------------------------------------------------

struct RoundTrip {
  const char* what;
  std::string name;
  size_t size;
  int64_t partSize;
  DWORD attributes;
  bool existingTarget;  // an older file of the name waits in the parts' folder
  bool deepSource = false;  // the source in a folder whose path passes 300 characters
};

void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.what; }

class SplitAndJoin : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(SplitAndJoin, PackageRebuildsTheFileWithTimeAndAttributes) {
  const RoundTrip& c = GetParam();
  Folders f;
  std::string source = (c.deepSource ? DeepFolder(f.sourceFolder.Path(), "\xCE\xB1\xCF\x80\xCF\x8C")
                                     : f.sourceFolder.Path()) +
                       c.name;
  std::string content = RandomBytes(c.size, (uint32_t)c.size);
  WriteBytes(source, content);
  ASSERT_TRUE(ReadBytes(source) == content);
  // An odd second: the package keeps it to 2 seconds.
  const FILETIME time = LocalToFileTime(2019, 3, 4, 5, 6, 7);
  SetTimeAndAttributes(source, time, c.attributes);
  DWORD sourceAttributes = GetFileAttributesW(WinPath(source).c_str());
  int expectedParts = (int)((c.size + c.partSize - 1) / c.partSize);

  std::vector<PartCheck> checks;
  int parts = Split(source, f.partsFolder.Path(), c.partSize, &checks);
  ASSERT_EQ(parts, expectedParts);
  // The job's CRC of every part is that of the part as written.
  ASSERT_EQ(checks.size(), (size_t)parts);
  for (int i = 0; i < parts; ++i) {
    std::string part = ReadBytes(f.partsFolder / PartName(c.name, i));
    EXPECT_EQ(checks[i].size, part.size()) << i;
    EXPECT_EQ(checks[i].crc, Crc32Update(0, part.data(), part.size())) << i;
  }
  if (c.existingTarget) WriteBytes(f.partsFolder / c.name, "an older file of that name");
  // With the job's record, the joiner checks every part as it copies it.
  WriteJoinerPackage(source, f.partsFolder.Path(), parts, LoadJoinerStub(), checks);
  std::string package = JoinerPackagePath(source, f.partsFolder.Path());
  std::vector<std::string> names = f.partsFolder.Names();
  if (std::find(names.begin(), names.end(), c.name) == names.end()) {
    names.push_back(c.name);
    std::sort(names.begin(), names.end());
  }

  JoinRun run = RunJoiner(package, f.partsFolder.Path());

  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0u);
  if (HaveDisplay()) {
    // The older file is not the original: replaced after a question (answered Yes).
    EXPECT_EQ(run.questions.size(), c.existingTarget ? 1u : 0u);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].text, "File fully re-assembled.");
    EXPECT_EQ(run.window.progressPos, parts);
  }
  std::string rebuilt = f.partsFolder / c.name;
  EXPECT_EQ(f.partsFolder.Names(), names);
  EXPECT_TRUE(ReadBytes(rebuilt) == content) << "content differs";
  EXPECT_LT(FileTimeDistance(LastWriteTime(rebuilt), time), kTwoSeconds);
  EXPECT_EQ(GetFileAttributesW(WinPath(rebuilt).c_str()) & kKeptBits, sourceAttributes & kKeptBits);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitAndJoin,
    ::testing::Values(
        RoundTrip{"1 KiB in 2 parts, read-only", "small.bin", 1024, 512,
                  FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, false},
        RoundTrip{"1 KiB in 3 parts, hidden", "small.dat", 1024, 400,
                  FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE, false},
        RoundTrip{"1 KiB in 1024 parts of a byte", "tiny.txt", 1024, 1, FILE_ATTRIBUTE_ARCHIVE,
                  false},
        RoundTrip{"5 MiB in 2 parts over an existing file", "movie.avi", 5 * 1048576 + 123,
                  3 * 1048576, FILE_ATTRIBUTE_ARCHIVE, true},
        RoundTrip{"5 MiB in 3 parts, read-only and hidden", "movie.mkv", 5 * 1048576 + 123,
                  2 * 1048576, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, false},
        RoundTrip{"5 MiB in 1281 parts", "archive.tar.gz", 5 * 1048576 + 1, 4096,
                  FILE_ATTRIBUTE_ARCHIVE, false},
        // Names beyond any single-byte code page, the source in a folder beyond MAX_PATH: the
        // package lists the names in UTF-8 and its joiner recreates them exactly.
        RoundTrip{"Greek name, hidden, source path over 300 characters",
                  "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC.bin", 250000,
                  100000,
                  FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE, false, true},
        RoundTrip{"Chinese name with an emoji over an existing file",
                  "\xE6\x96\x87\xE4\xBB\xB6 \xF0\x9F\x98\x80.txt", 250000, 100000,
                  FILE_ATTRIBUTE_ARCHIVE, true, true},
        RoundTrip{"accented Latin name, read-only", "caf\xC3\xA9 \xC3\xA0 la cr\xC3\xA8me.dat",
                  250000, 60000, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, false, false}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) {
      std::string name = info.param.what;
      for (char& ch : name) {
        if (!isalnum((unsigned char)ch)) ch = '_';
      }
      return name;
    });

// ---------------------------------------------------------------------------------------------
// Recovery parts written by the split job, used by the package's joiner

TEST(SplitWithRecovery, ThePackageRebuildsAsManyLostOrDamagedPartsAsTheSplitWroteRecoveryParts) {
  Folders f;
  const std::string source = f.sourceFolder / "movie.avi";
  const std::string content = RandomBytes(500001, 24);
  WriteBytes(source, content);
  TSplitRequest request{source, f.partsFolder.Path(), 70001, 500001};
  request.recoveryParts = 2;
  request.recoveryWindow = 30000;  // several windows, parts read back
  const std::atomic<bool> cancel{false};
  const TSplitResult result = TSplitJob(request).Run(nullptr, cancel);
  ASSERT_TRUE(result.Done()) << result.errorText;
  std::vector<PartCheck> checks, recovery;
  for (const TPartInfo& p : result.parts) checks.push_back({uint64_t(p.size), p.crc});
  for (const TPartInfo& p : result.recovery) recovery.push_back({uint64_t(p.size), p.crc});
  WriteJoinerPackage(source, f.partsFolder.Path(), result.PartCount(), LoadJoinerStub(), checks,
                     recovery);

  // One part lost, another with a byte changed: the user's files stay as they are.
  ASSERT_TRUE(DeleteFileW(WinPath(f.partsFolder / "movie.001").c_str()));
  std::string damaged = ReadBytes(f.partsFolder / "movie.006");
  damaged[100] ^= 0x40;
  WriteBytes(f.partsFolder / "movie.006", damaged);
  std::vector<std::string> names = f.partsFolder.Names();
  names.push_back("movie.avi");
  std::sort(names.begin(), names.end());

  JoinRun run = RunJoiner(JoinerPackagePath(source, f.partsFolder.Path()), f.partsFolder.Path());

  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0u);
  if (HaveDisplay()) {
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].text,
              "File fully re-assembled. 2 missing or damaged parts were rebuilt from the recovery "
              "parts:\r\n" +
                  f.partsFolder / "movie.001" + " (missing)\r\n" + f.partsFolder / "movie.006" +
                  " (damaged)");
  }
  EXPECT_TRUE(ReadBytes(f.partsFolder / "movie.avi") == content) << "content differs";
  EXPECT_EQ(f.partsFolder.Names(), names);
  EXPECT_TRUE(ReadBytes(f.partsFolder / "movie.006") == damaged);
}

// ---------------------------------------------------------------------------------------------
// Failures: the older file of the target's name survives, no temporary file is left

class SplitAndFailedJoin : public ::testing::Test {
 protected:
  void SetUp() override {
    source_ = folders_.sourceFolder / "movie.avi";
    WriteBytes(source_, RandomBytes(600000, 5));
    parts_ = Split(source_, folders_.partsFolder.Path(), 200000, &checks_);
    ASSERT_EQ(parts_, 3);
    WriteBytes(folders_.partsFolder / "movie.avi", kOlder);
  }

  void ExpectFailedAndUntouched(const JoinRun& run, const std::vector<std::string>& names) {
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 1u);
    if (HaveDisplay()) {
      ASSERT_EQ(run.boxes.size(), 1u);
      EXPECT_EQ(run.boxes[0].caption, "Application Error");
    }
    EXPECT_EQ(folders_.partsFolder.Names(), names);
    EXPECT_EQ(ReadBytes(folders_.partsFolder / "movie.avi"), kOlder);
  }

  const std::string kOlder = "an older movie.avi";
  Folders folders_;
  std::string source_;
  int parts_ = 0;
  std::vector<PartCheck> checks_;
};

TEST_F(SplitAndFailedJoin, MissingPartStopsBeforeAnythingIsWritten) {
  WriteJoinerPackage(source_, folders_.partsFolder.Path(), parts_, LoadJoinerStub(), checks_);
  ASSERT_TRUE(DeleteFileW(WinPath(folders_.partsFolder / "movie.001").c_str()));
  std::vector<std::string> names = folders_.partsFolder.Names();

  JoinRun run = RunJoiner(JoinerPackagePath(source_, folders_.partsFolder.Path()),
                          folders_.partsFolder.Path());

  ExpectFailedAndUntouched(run, names);
  if (HaveDisplay() && !run.boxes.empty()) {
    // The missing part by its name and the folder it was looked for in.
    EXPECT_NE(run.boxes[0].text.find("\"movie.001\" is not in the folder\r\n" +
                                     folders_.partsFolder.Path()),
              std::string::npos)
        << run.boxes[0].text;
  }
}

// The joiner's test build fails its third write (a full disk cannot be made here).
TEST_F(SplitAndFailedJoin, WriteFailureMidwayDeletesTheTemporaryFile) {
  WriteJoinerPackage(source_, folders_.partsFolder.Path(), parts_,
                     Bytes(StubOf(ORVIK_TEST_SEAM_EXE)), checks_);
  std::vector<std::string> names = folders_.partsFolder.Names();

  JoinRun run = RunJoiner(JoinerPackagePath(source_, folders_.partsFolder.Path()),
                          folders_.partsFolder.Path(), {"ORVIK_FAIL_WRITE=3"});

  ExpectFailedAndUntouched(run, names);
}

// Cut off after the program and part of the list (an interrupted copy). A package cut inside
// the program itself is refused by the system's loader before the joiner runs.
TEST_F(SplitAndFailedJoin, TruncatedPackageCreatesNothing) {
  WriteJoinerPackage(source_, folders_.partsFolder.Path(), parts_, LoadJoinerStub(), checks_);
  std::string package = JoinerPackagePath(source_, folders_.partsFolder.Path());
  std::string bytes = ReadBytes(package);
  WriteBytes(package, bytes.substr(0, bytes.size() - 20));
  std::vector<std::string> names = folders_.partsFolder.Names();

  JoinRun run = RunJoiner(package, folders_.partsFolder.Path());

  ExpectFailedAndUntouched(run, names);
}

// ---------------------------------------------------------------------------------------------
// The batch script, run by the command interpreter in the parts' folder

TEST(SplitAndBatch, CommandInterpreterRebuildsTheFile) {
  const char* names[] = {"movie.avi", "100% sure.dat", "a%b%c.bin"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    Folders f;
    std::string source = f.sourceFolder / name;
    std::string content = RandomBytes(300001, 11);
    WriteBytes(source, content);
    int parts = Split(source, f.partsFolder.Path(), 100000);
    ASSERT_EQ(parts, 4);
    WriteBatchScript(source, f.partsFolder.Path(), parts);
    std::string script = BatchScriptPath(source, f.partsFolder.Path());

    EXPECT_EQ(RunBatch(f.partsFolder.Path(), script.substr(f.partsFolder.Path().size())), 0u);

    EXPECT_TRUE(ReadBytes(f.partsFolder / name) == content) << "content differs";
  }
}

}  // namespace
