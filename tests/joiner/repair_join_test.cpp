// The joiner's repair from recovery parts, under Wine, with sets written by the split job and the
// package writer: a package whose record (version 3) names r recovery parts rebuilds any r missing, cut or changed files of the set (parts or recovery
// parts), leaves the user's damaged files as they are, and refuses more, naming them. Every
// refusal leaves the older file of the target's name as it was and no temporary file.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "splitter/engine/JoinerPackage.h"
#include "splitter/engine/Paths.h"
#include "splitter/engine/SplitJob.h"
#include "tests/joiner/joiner_harness.h"

namespace {

using namespace joiner_test;

const char kOlder[] = "an older movie.avi that must survive";

// What is done to a file of the set.
enum Damage { kMissing, kCut, kChanged };

// movie.avi split by the split job into parts of the given sizes (all but the last of the first
// one's) with r recovery parts (movie.rec1 ...), its package written by the engine's writer
// (record version 4), and an older movie.avi beside them.
class Scene {
 public:
  Scene(const std::vector<size_t>& sizes, int r, uint32_t seed = 7, const char* stubPath = ORVIK_EXE) {
    for (size_t i = 0; i < sizes.size(); ++i) original_ += RandomBytes(sizes[i], seed + (uint32_t)i);
    const std::string source = sourceFolder_ / "movie.avi";
    WriteBytes(source, original_);
    TSplitRequest request;
    request.sourcePath = source;
    request.saveFolder = folder_.Path();
    request.partSize = (int64_t)sizes[0];
    request.totalSize = (int64_t)original_.size();
    request.recoveryParts = r;
    const std::atomic<bool> cancel(false);
    const TSplitResult split = TSplitJob(request).Run(nullptr, cancel);
    if (!split.Done() || split.parts.size() != sizes.size() || split.recovery.size() != (size_t)r) {
      throw std::runtime_error("the split failed: " + split.errorText);
    }
    std::vector<PartCheck> checks, recovery;
    for (const TPartInfo& part : split.parts) checks.push_back({(uint64_t)part.size, part.crc});
    for (const TPartInfo& part : split.recovery) recovery.push_back({(uint64_t)part.size, part.crc});
    WriteJoinerPackage(source, folder_.Path(), (int)sizes.size(), StubOf(stubPath), checks,
                       recovery);
    for (size_t i = 0; i < sizes.size(); ++i) names_.push_back(::PartName("movie.avi", (int)i));
    for (int j = 0; j < r; ++j) names_.push_back(RecoveryPartName("movie.avi", j));
    recoveryCount_ = (size_t)r;
    for (const std::string& name : names_) contents_.push_back(ReadBytes(folder_ / name));
    WriteBytes(folder_ / "movie.avi", kOlder);
  }

  // Damages file `index` of the set (parts first, then recovery parts).
  void Harm(size_t index, Damage damage) {
    harmed_[index] = damage;
    std::string path = folder_ / names_[index];
    std::string bytes = contents_[index];
    if (damage == kMissing) {
      ASSERT_TRUE(DeleteFileA(path.c_str()));
      return;
    }
    if (damage == kCut) bytes.resize(bytes.size() / 2);
    if (damage == kChanged) bytes[bytes.size() / 3] ^= 0x21;
    WriteBytes(path, bytes);
  }

  JoinRun Join(const std::vector<std::string>& environment = {}) {
    before_ = Snapshot();
    return RunJoiner(folder_ / "movie_.exe", folder_.Path(), environment);
  }

  // Every file of the folder as it is: name and bytes, the target left out.
  std::vector<std::pair<std::string, std::string>> Snapshot() const {
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& name : folder_.Names()) {
      const DWORD attributes = GetFileAttributesA((folder_ / name).c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        files.push_back({name, "(a folder)"});
      } else if (name != "movie.avi") {
        files.push_back({name, ReadBytes(folder_ / name)});
      }
    }
    return files;
  }

  // The line naming bad file `index` in the joiner's boxes: a recovery part said to be one, and
  // whether it is missing or damaged.
  std::string Line(size_t index) const {
    const bool recovery = index >= parts();
    return "\r\n" + std::string(recovery ? "recovery part " : "") + folder_ / names_[index] +
           (harmed_.at(index) == kMissing ? " (missing)" : " (damaged)");
  }
  size_t parts() const { return names_.size() - recoveryCount_; }

  // Joined, with the final box saying how many parts were rebuilt and naming them (those found
  // at the check first: missing or cut; then those found changed by the copy); nothing else
  // changed.
  void ExpectJoined(const JoinRun& run, int rebuilt) {
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(ReadBytes(folder_ / "movie.avi") == original_) << "content differs";
    EXPECT_EQ(Snapshot(), before_) << "only the target may change";
    if (HaveDisplay()) {
      ASSERT_EQ(run.boxes.size(), 1u);
      std::string text = "File fully re-assembled.";
      if (rebuilt == 1) text += " 1 missing or damaged part was rebuilt from the recovery parts:";
      if (rebuilt > 1) {
        text += " " + std::to_string(rebuilt) +
                " missing or damaged parts were rebuilt from the recovery parts:";
      }
      for (bool atCheck : {true, false}) {
        for (const auto& h : harmed_) {
          if (h.first < parts() && (h.second != kChanged) == atCheck) text += Line(h.first);
        }
      }
      EXPECT_EQ(run.boxes[0].text, text);
    }
  }

  // Refused, naming every bad file, missing or damaged, and how many could be rebuilt; nothing
  // changed.
  void ExpectRefused(const JoinRun& run, const std::vector<size_t>& bad, int r) {
    bool missing = false, damaged = false;
    for (size_t index : bad) {
      (harmed_.at(index) == kMissing ? missing : damaged) = true;
    }
    std::vector<std::string> fragments = {
        std::string("These parts are ") +
            (missing && damaged ? "missing or damaged" : missing ? "missing" : "damaged") +
            "; copy them again:",
        "Only " + std::to_string(r) + " of them can be rebuilt."};
    for (size_t index : bad) fragments.push_back(Line(index));
    joiner_test::ExpectRefused(run, fragments);
    EXPECT_EQ(ReadBytes(folder_ / "movie.avi"), kOlder);
    EXPECT_EQ(Snapshot(), before_) << "a file was changed, added or removed (a temporary file?)";
  }

  std::map<size_t, Damage> harmed_;
  size_t recoveryCount_ = 0;
  TempFolder sourceFolder_;
  TempFolder folder_;
  std::string original_;
  std::vector<std::string> names_, contents_;  // parts, then recovery parts
  std::vector<std::pair<std::string, std::string>> before_;
};

// Parts longer than the joiner's buffer (the repair goes window by window), the last one shorter
// and odd (its last symbol has one byte).
const std::vector<size_t> kSizes = {150000, 150000, 150000, 61441};

TEST(RepairJoin, OneRecoveryPartReplacesAnyOneBadFile) {
  const struct {
    size_t index;  // 0 to 3: a part; 4: the recovery part
    Damage damage;
    int rebuilt;
  } cases[] = {
      {1, kMissing, 1}, {1, kCut, 1},     {1, kChanged, 1}, {0, kChanged, 1},
      {3, kMissing, 1}, {3, kChanged, 1}, {4, kMissing, 0}, {4, kChanged, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("file " + std::to_string(c.index) + ", damage " + std::to_string(c.damage));
    Scene s(kSizes, 1);
    s.Harm(c.index, c.damage);
    s.ExpectJoined(s.Join(), c.rebuilt);
  }
}

// Two lost files with two recovery parts: the parts are rebuilt by solving, not by parity alone,
// whenever the first recovery part is one of the two.
TEST(RepairJoin, TwoRecoveryPartsReplaceAnyTwoBadFiles) {
  const struct {
    std::vector<std::pair<size_t, Damage>> harm;
    int rebuilt;
  } cases[] = {
      {{{0, kMissing}, {2, kChanged}}, 2},
      {{{3, kCut}, {1, kMissing}}, 2},
      {{{1, kChanged}, {4, kMissing}}, 1},   // parts 0-3, recovery parts 4 and 5
      {{{3, kMissing}, {4, kChanged}}, 1},
      {{{4, kCut}, {5, kChanged}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("first bad file " + std::to_string(c.harm[0].first));
    Scene s(kSizes, 2);
    for (const auto& h : c.harm) s.Harm(h.first, h.second);
    s.ExpectJoined(s.Join(), c.rebuilt);
  }
}

TEST(RepairJoin, MoreBadFilesThanRecoveryPartsAreRefusedAndNamed) {
  const struct {
    int r;
    std::vector<std::pair<size_t, Damage>> harm;
  } cases[] = {
      {1, {{0, kMissing}, {2, kChanged}}},
      {1, {{1, kChanged}, {4, kMissing}}},  // a part and the recovery part
      {1, {{3, kCut}, {4, kChanged}}},      // the recovery part found bad only when needed
      {3, {{0, kMissing}, {1, kCut}, {2, kChanged}, {3, kMissing}}},
      {3, {{0, kChanged}, {4, kMissing}, {5, kCut}, {6, kChanged}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("r = " + std::to_string(c.r) + ", " + std::to_string(c.harm.size()) + " bad");
    Scene s(kSizes, c.r);
    std::vector<size_t> bad;
    for (const auto& h : c.harm) {
      s.Harm(h.first, h.second);
      bad.push_back(h.first);
    }
    s.ExpectRefused(s.Join(), bad, c.r);
  }
}

// A read that fails while the repair reads a recovery part fails the join as any read does.
TEST(RepairJoin, ReadFailureDuringTheRepairFailsTheJoin) {
  Scene s(kSizes, 1, 7, ORVIK_TEST_SEAM_EXE);
  s.Harm(1, kMissing);
  // Parts 0, 2 and 3 take 4, 4 and 3 reads (the last one finds the end); the 13th read is the
  // recovery part's second.
  JoinRun run = s.Join({"ORVIK_FAIL_READ=13"});
  joiner_test::ExpectRefused(run, {"Cannot read the part \"" + s.folder_ / "movie.rec1" + "\"."});
  EXPECT_EQ(ReadBytes(s.folder_ / "movie.avi"), kOlder);
  EXPECT_EQ(s.Snapshot(), s.before_) << "a file was changed, added or removed (a temporary file?)";
}

// Closing the window while the repair runs cancels it as it cancels a join, before the repair's
// next window: no box, the older file as it was, no temporary file, the user's files untouched.
// The test build waits 1 s before each 1 MiB window of the repair (ORVIK_REPAIR_DELAY), so the
// repair of an 8 MB part takes 8 s; the window is closed 2 s after the copy began (the copy of
// the intact parts takes milliseconds). Stopping at the next window ends it within about 1 s; a
// repair that ran on would take 5 s more.
TEST(RepairJoin, ClosingTheWindowDuringTheRepairStopsIt) {
  REQUIRE_DISPLAY("Wine has no display here, so the joiner shows no window");
  Scene s({8000000, 8000000, 1000000}, 1, 7, ORVIK_TEST_SEAM_EXE);
  s.Harm(0, kMissing);
  s.before_ = s.Snapshot();
  const ClosedJoin closed = CloseWhileJoining(s.folder_ / "movie_.exe", s.folder_.Path(),
                                              {"ORVIK_REPAIR_DELAY=1000"}, 2000);
  ASSERT_TRUE(closed.started) << "the join did not start";
  EXPECT_TRUE(closed.running) << "it should still be repairing, and answer its messages meanwhile";
  EXPECT_TRUE(closed.ended) << "closing the window did not end the repair";
  EXPECT_LT(closed.endMs, 3000u) << "the repair went on after the window was closed";
  EXPECT_EQ(closed.exitCode, 1u);
  EXPECT_FALSE(closed.boxSeen) << "a cancel the user asked for shows no box";
  EXPECT_EQ(ReadBytes(s.folder_ / "movie.avi"), kOlder);
  EXPECT_EQ(s.Snapshot(), s.before_) << "a file was changed, added or removed (a temporary file?)";
}

// Every choice of three bad files among six parts and three recovery parts: each is rebuilt
// (the damage rotates through missing, cut and changed). The joins run four at a time: each
// has its own folder, and the harness tells their windows apart by their process.
TEST(RepairJoin, AnyThreeOfSixPartsAndThreeRecoveryPartsMayBeBad) {
  const std::vector<size_t> sizes = {70001, 70001, 70001, 70001, 70001, 3};
  const Damage kinds[] = {kMissing, kCut, kChanged};
  struct Case {
    std::unique_ptr<Scene> scene;
    std::string what;
    int rebuilt = 0;
    JoinRun run;
  };
  std::vector<Case> cases;
  int turn = 0;
  for (size_t a = 0; a < 9; ++a) {
    for (size_t b = a + 1; b < 9; ++b) {
      for (size_t c = b + 1; c < 9; ++c) {
        Case k;
        k.scene.reset(new Scene(sizes, 3, (uint32_t)(a * 81 + b * 9 + c)));
        k.what = "bad files " + std::to_string(a) + ", " + std::to_string(b) + ", " +
                 std::to_string(c);
        for (size_t index : {a, b, c}) {
          k.scene->Harm(index, kinds[turn++ % 3]);
          k.rebuilt += index < sizes.size();
        }
        k.scene->before_ = k.scene->Snapshot();
        cases.push_back(std::move(k));
      }
    }
  }
  ASSERT_EQ(cases.size(), 84u);
  std::atomic<size_t> next(0);
  std::vector<std::thread> runners;
  for (int t = 0; t < 4; ++t) {
    runners.emplace_back([&] {
      for (size_t i; (i = next++) < cases.size();) {
        cases[i].run = RunJoiner(cases[i].scene->folder_ / "movie_.exe",
                                 cases[i].scene->folder_.Path());
      }
    });
  }
  for (std::thread& runner : runners) runner.join();
  for (Case& k : cases) {
    SCOPED_TRACE(k.what);
    k.scene->ExpectJoined(k.run, k.rebuilt);
  }
}


// A part that is there but cannot be read as a file (a folder of its name, a part another
// program holds without sharing) is lost like a missing one and rebuilt, whether the check keeps
// it open (the first 4,096 parts) or it is opened only by the copy (beyond); the final box names
// it among the rebuilt parts.
TEST(RepairJoin, AFolderOrAHeldFileInPlaceOfAPartIsRebuiltWhereverItIs) {
  Scene s(std::vector<size_t>(4096 + 5, 3), 1);
  for (size_t index : {size_t(1), size_t(4096 + 2)}) {
    for (bool folder : {true, false}) {
      SCOPED_TRACE((folder ? "a folder as part " : "a held part ") + std::to_string(index));
      const std::string path = s.folder_ / s.names_[index];
      HANDLE held = INVALID_HANDLE_VALUE;
      WriteBytes(s.folder_ / "movie.avi", kOlder);
      s.before_ = s.Snapshot();  // before the part is held: it cannot be read then
      if (folder) {
        ASSERT_TRUE(DeleteFileA(path.c_str()));
        ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
      } else {
        held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
      }
      s.harmed_ = {{index, kMissing}};
      const JoinRun run = RunJoiner(s.folder_ / "movie_.exe", s.folder_.Path());
      if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
      if (folder) s.before_ = s.Snapshot();  // the folder stays as it is
      s.ExpectJoined(run, 1);
      if (folder) {
        ASSERT_TRUE(RemoveDirectoryA(path.c_str()));
        WriteBytes(path, s.contents_[index]);
      }
    }
  }
}

// A killed join (Task Manager, a power cut) leaves no temporary file: the joiner marks it for
// deletion when it is created, and the system deletes it when the process's handles go. The
// test build reads slowly (ORVIK_READ_DELAY), so the copy is still running when it is killed.
TEST(RepairJoin, AJoinKilledMidwayLeavesNoTemporaryFile) {
  for (int r : {0, 1}) {
    SCOPED_TRACE("r = " + std::to_string(r));
    Scene s(kSizes, r, 7, ORVIK_TEST_SEAM_EXE);
    if (r) s.Harm(2, kMissing);
    ASSERT_TRUE(DeleteFileA((s.folder_ / "movie.avi").c_str()));  // no question to answer
    const auto before = s.Snapshot();
    const KilledJoin killed =
        KillWhileJoining(s.folder_ / "movie_.exe", s.folder_.Path(), {"ORVIK_READ_DELAY=300"});
    ASSERT_TRUE(killed.started) << "no temporary file appeared";
    EXPECT_TRUE(killed.running) << "it ended before it was killed";
    EXPECT_FALSE(killed.temporaryLeft) << "the temporary file outlived the process";
    EXPECT_EQ(s.Snapshot(), before) << "the killed join left or changed a file";
  }
}

// A file whose name starts with a dot: its parts are ".000" ..., its recovery part ".rec1", its
// package "_.exe" (the part-name rule takes the whole name for the extension), and the package
// finds the recovery part under the name the split gave it and rebuilds a missing part.
TEST(RepairJoin, AFileNamedWithALeadingDotIsRebuiltFromItsRecoveryPart) {
  TempFolder source, folder;
  const std::string original = RandomBytes(250001, 32);
  const std::string path = source / ".bashrc";
  WriteBytes(path, original);
  TSplitRequest request{path, folder.Path(), 100000, (int64_t)original.size()};
  request.recoveryParts = 1;
  const std::atomic<bool> cancel(false);
  const TSplitResult split = TSplitJob(request).Run(nullptr, cancel);
  ASSERT_TRUE(split.Done()) << split.errorText;
  std::vector<PartCheck> checks, recovery;
  for (const TPartInfo& part : split.parts) checks.push_back({(uint64_t)part.size, part.crc});
  for (const TPartInfo& part : split.recovery) recovery.push_back({(uint64_t)part.size, part.crc});
  WriteJoinerPackage(path, folder.Path(), (int)checks.size(), StubOf(ORVIK_EXE), checks, recovery);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{".000", ".001", ".002", ".rec1", "_.exe"}));

  ASSERT_TRUE(DeleteFileA((folder / ".001").c_str()));
  const JoinRun run = RunJoiner(folder / "_.exe", folder.Path());
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_TRUE(ReadBytes(folder / ".bashrc") == original) << "content differs";
  if (HaveDisplay()) {
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].text,
              "File fully re-assembled. 1 missing or damaged part was rebuilt from the recovery "
              "parts:\r\n" + folder / ".001" + " (missing)");
  }
}

// A package of another split of the same file (another version of it, of the same size) beside
// these parts: no part is as its record says, and it says that it is from another split rather
// than blaming every part; with recovery parts and without.
TEST(RepairJoin, APackageOfAnotherSplitSaysSo) {
  for (int r : {0, 1}) {
    SCOPED_TRACE("r = " + std::to_string(r));
    Scene these(kSizes, r, 40), other(kSizes, r, 41);
    WriteBytes(these.folder_ / "movie_.exe", ReadBytes(other.folder_ / "movie_.exe"));
    these.before_ = these.Snapshot();
    const JoinRun run = RunJoiner(these.folder_ / "movie_.exe", these.folder_.Path());
    joiner_test::ExpectRefused(
        run, {"The joiner package\r\n" + these.folder_ / "movie_.exe" +
                  "\r\nis from another split: none of the parts beside it is as it records."});
    EXPECT_EQ(these.Snapshot(), these.before_);
  }
}

}  // namespace
