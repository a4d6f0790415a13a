// The re-assembly job on its own: what it leaves when it does not finish, and what it gives the
// rebuilt file when it does.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "splitter/engine/Crc32.h"
#include "splitter/engine/FileIO.h"
#include "splitter/engine/JoinJob.h"
#include "tests/engine/engine_test_util.h"

namespace {

using namespace enginetest;

// Three parts of a.bin in dir, with their lengths and CRC-32s.
TJoinRequest ThreeParts(const std::string& dir, std::string& whole) {
  TJoinRequest r;
  r.folder = dir;
  r.targetName = "a.bin";
  whole.clear();
  for (int i = 0; i < 3; ++i) {
    // Lengths of 70000, 70001 and 70002 bytes with different seeds make a swapped or repeated part
    // show up in the result. Together they are 210003 bytes.
    const std::string bytes = RandomBytes(70000 + i, 60 + i);
    const std::string name = "a.00" + std::to_string(i);
    EXPECT_TRUE(WriteBytes(dir + name, bytes));
    TJoinPart part;
    part.name = name;
    part.size = static_cast<int64_t>(bytes.size());
    part.hasCrc = true;
    part.crc = Crc32Update(0, bytes.data(), bytes.size());
    r.parts.push_back(part);
    whole += bytes;
  }
  r.originalSize = static_cast<int64_t>(whole.size());
  return r;
}

// Records the bytes left after each part and can raise the test's cancel flag from inside the
// callback. The flag is only pointed to, so it must outlive the run.
class Progress : public TSplitProgress {
 public:
  std::vector<int64_t> left;
  std::atomic<bool>* cancelAfterFirst = nullptr;
  void PartDone(int, int64_t bytesLeft) override {
    left.push_back(bytesLeft);
    if (cancelAfterFirst) *cancelAfterFirst = true;
  }
};

TEST(JoinJob, RebuildsWithTheTimeAndAttributesItWasGiven) {
  TempFolder dir;
  std::string whole;
  TJoinRequest r = ThreeParts(dir.Path(), whole);
  // The year field counts from 1980, so 44 is 2024: 15 June 2024, 09:30:00.
  r.dosDate = static_cast<int32_t>((44u << 25) | (6u << 21) | (15u << 16) | (9u << 11) | (30u << 5));
  r.attributes = FILE_ATTRIBUTE_HIDDEN;
  Progress progress;
  const std::atomic<bool> cancel(false);
  const TJoinResult result = TJoinJob(r).Run(&progress, cancel);
  ASSERT_TRUE(result.Done()) << result.errorText;
  EXPECT_TRUE(ReadBytes(dir.Path() + "a.bin") == whole);
  // Counted down from 210003: less 70000 leaves 140003, less 70001 leaves 70002, and the last part
  // leaves 0.
  EXPECT_EQ(progress.left, (std::vector<int64_t>{140003, 70002, 0}));
  EXPECT_EQ(engine::ReadDosDateTime(dir.Path() + "a.bin"), r.dosDate);
  EXPECT_TRUE(GetFileAttributesW(WinPath(dir.Path() + "a.bin").c_str()) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(testcommon::NamesIn(dir.Path()),
            (std::vector<std::string>{"a.000", "a.001", "a.002", "a.bin"}));
}

TEST(JoinJob, WhatDoesNotFinishLeavesTheFolderAsItWas) {
  struct Case {
    const char* name;
    void (*change)(TJoinRequest& r, const std::string& dir);
    bool cancelAfterFirstPart;
    const char* error;  // the start of the failure's text; empty: cancelled
  };
  const Case cases[] = {
      {"cancelled after the first part", [](TJoinRequest&, const std::string&) {}, true, ""},
      {"a part missing",
       [](TJoinRequest&, const std::string& d) { DeleteFileW(WinPath(d + "a.001").c_str()); },
       false, "The part \""},
      {"a part longer than recorded",
       [](TJoinRequest& r, const std::string&) { r.parts[2].size -= 1; }, false,
       "This part is damaged; copy it again: a.002"},
      {"lengths unknown that do not add up to the original",
       [](TJoinRequest& r, const std::string&) {
         // With the lengths unknown and the CRCs still right, no single part looks wrong. Only the
         // total gives it away: 210003 bytes against a recorded 210004.
         for (TJoinPart& p : r.parts) p.size = -1;
         r.originalSize += 1;
       },
       false, "The parts hold 210003 bytes instead of the 210004"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    std::string whole;
    TJoinRequest r = ThreeParts(dir.Path(), whole);
    // A file already stands under the target's name, so a job that wrote straight into it, or
    // replaced it too early, would be caught below.
    ASSERT_TRUE(WriteBytes(dir.Path() + "a.bin", "the user's older file"));
    c.change(r, dir.Path());
    // Listed after the change, so a part that the case itself deleted is not held against the job.
    const std::vector<std::string> before = testcommon::NamesIn(dir.Path());
    std::atomic<bool> cancel(false);
    Progress progress;
    // The flag goes up once the first part is done, when two parts are still to come and there is
    // unfinished output to clear away.
    if (c.cancelAfterFirstPart) progress.cancelAfterFirst = &cancel;
    const TJoinResult result = TJoinJob(r).Run(&progress, cancel);
    EXPECT_FALSE(result.Done());
    if (*c.error)
      EXPECT_EQ(result.errorText.find(c.error), 0u) << result.errorText;
    else
      EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(testcommon::NamesIn(dir.Path()), before) << "no temporary file left";
    EXPECT_EQ(ReadBytes(dir.Path() + "a.bin"), "the user's older file");
  }
}

}  // namespace
