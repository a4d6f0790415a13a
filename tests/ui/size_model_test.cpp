// The size model as the main window drives it: file size, unit bar, step bar, fixed and custom
// sizes, stored values, and the counts and byte counts handed to a split.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "splitter/ui/SizeModel.h"

namespace {

// The constants are 64-bit so that products such as 8 * GiB are computed in int64_t; with int
// operands they would overflow from 2 GiB on.
const int64_t KiB = 1024;
const int64_t MiB = 1024 * KiB;
const int64_t GiB = 1024 * MiB;

// What the window does for a move of ScrollBar2 from a focus entry.
void MoveUnitBar(TSizeModel& m, int to) {
  // The entry passes the position held before the move, so the model knows the unit it converts
  // from before it gets the new one. Moving to the position already held is allowed.
  m.UnitEntered(m.UnitPosition());
  m.UnitChanged(to);
}

// One click on the step bar and its return to rest.
void StepUp(TSizeModel& m) {
  // A negative value raises the part size and a positive one lowers it. The return to 0 adds
  // nothing: four of these pairs give exactly 4 * 128 = 512 Kb.
  m.Step(-256);
  m.Step(0);
}
void StepDown(TSizeModel& m) {
  m.Step(256);
  m.Step(0);
}

// Parts written by cutting total bytes into pieces of at most part bytes, one after another.
int64_t PartsWritten(int64_t total, int64_t part) {
  int64_t n = 0;
  // Counts by subtraction, so the expected value does not repeat the model's own arithmetic. The
  // last piece is cut to what is left, which ends the loop at exactly 0: 1000 in pieces of 3 gives
  // 333 full pieces and one of 1 byte, so 334. The part must be positive, or the loop would not
  // end.
  for (int64_t left = total; left > 0; left -= std::min(part, left)) ++n;
  return n;
}

TEST(SizeModel, StartsEmptyInKilobytes) {
  TSizeModel m;
  EXPECT_EQ(m.UnitDivisor(), 1024);
  EXPECT_EQ(m.UnitPosition(), 2);
  EXPECT_EQ(m.UnitsText(), "Kb");
  EXPECT_EQ(m.OldSizeText(), "0");
  // With no part size the count is 0, so a zero divisor has to be handled before any division.
  EXPECT_EQ(m.SizeFilesText(), "0");
  EXPECT_EQ(m.NumPartsText(), "0");
  EXPECT_EQ(m.PartCount(), 0);
}

TEST(SizeModel, CountOfA3000KiBFile) {
  const struct {
    const char* partKb;
    // The count rounds up, but an exact fit adds no extra part: 3000 / 1000 = 3, 3000 / 1001 =
    // 2.997 gives 3, 3000 / 999 = 3.003 gives 4.
    const char* count;
  } cases[] = {{"1000", "3"}, {"1001", "3"}, {"999", "4"}, {"3000", "1"}};
  for (const auto& c : cases) {
    TSizeModel m;
    m.SetFileSize(3000 * KiB);
    EXPECT_EQ(m.OldSizeText(), "3000");
    m.CustomSizeAccepted(c.partKb);
    EXPECT_EQ(m.SizeFilesText(), c.partKb);
    EXPECT_EQ(m.NumPartsText(), c.count) << c.partKb << " Kb";
  }
}

TEST(SizeModel, FourStepsUpThenMbAndBackRestoresExactly) {
  TSizeModel m;
  m.SetFileSize(3000 * KiB);
  for (int i = 0; i < 4; ++i) StepUp(m);
  EXPECT_EQ(m.SizeFilesText(), "512");
  // 3000 / 512 = 5.86, so five full parts and a shorter sixth.
  EXPECT_EQ(m.NumPartsText(), "6");

  MoveUnitBar(m, 3);
  EXPECT_EQ(m.UnitsText(), "Mb");
  EXPECT_EQ(m.UnitDivisor(), MiB);
  EXPECT_EQ(m.SizeFilesText(), "0.5");
  EXPECT_EQ(m.OldSizeText(), "2.93");  // 3000 / 1024 = 2.9296875
  EXPECT_EQ(m.NumPartsText(), "6");    // untouched by a unit change

  MoveUnitBar(m, 2);
  EXPECT_EQ(m.UnitDivisor(), 1024);
  EXPECT_EQ(m.PartSize(), 512.0L);
  // The exact comparison shows that the rounded text is not read back: 2.93 * 1024 would give
  // 3000.32. Scaling by 1024 only changes the binary exponent, so the round trip loses nothing.
  EXPECT_EQ(m.OriginalSize(), 3000.0L);
  EXPECT_EQ(m.SizeFilesText(), "512");
}

TEST(SizeModel, UnitChangesInARowWithoutAFocusEntryKeepTheByteCounts) {
  // The unit arrow held down, or two clicks with the focus moved away between them: only the
  // first change follows a focus entry. Every step must keep the bytes and the divisor right.
  TSizeModel m;
  m.SetFileSize(3 * GiB);
  for (int i = 0; i < 4; ++i) StepUp(m);  // 512 Kb
  const TJobSizes bytes = m.JobSizes();
  ASSERT_EQ(bytes.total, 3 * GiB);
  ASSERT_EQ(bytes.part, 512 * KiB);
  const struct {
    // The moves include a repeat of position 4, which must not scale a second time, and jumps over
    // several units, 1 to 4 and 4 to 2. In Gb the part is 0.5 / 1024 = 0.00049 and shows as "0",
    // yet its 524288 bytes and the count of 3 GiB / 512 KiB = 6144 must survive.
    int position;
    int64_t divisor;
    const char *units, *oldSize, *partSize;
  } steps[] = {
      {3, MiB, "Mb", "3072", "0.5"},       {4, GiB, "Gb", "3", "0"},
      {4, GiB, "Gb", "3", "0"},            {3, MiB, "Mb", "3072", "0.5"},
      {2, KiB, "Kb", "3145728", "512"},    {1, 1, "b", "3221225472", "524288"},
      {4, GiB, "Gb", "3", "0"},            {2, KiB, "Kb", "3145728", "512"},
  };
  m.UnitEntered(m.UnitPosition());
  for (const auto& s : steps) {
    m.UnitChanged(s.position);
    EXPECT_EQ(m.UnitDivisor(), s.divisor) << s.units;
    EXPECT_EQ(m.UnitsText(), s.units);
    EXPECT_EQ(m.OldSizeText(), s.oldSize) << s.units;
    EXPECT_EQ(m.SizeFilesText(), s.partSize) << s.units;
    EXPECT_EQ(m.JobSizes().total, bytes.total) << s.units;
    EXPECT_EQ(m.JobSizes().part, bytes.part) << s.units;
    EXPECT_EQ(m.PartCount(), 6144) << s.units;
  }
}

TEST(SizeModel, OneStepInEachUnitIs128KiB) {
  const struct {
    int unit;
    // The same 128 KiB is divided by 1024 for each larger unit: 131072, 128, 0.125,
    // 0.0001220703125. These are binary fractions, so they can be compared exactly, while the text
    // has at most two decimals.
    long double step;
    const char* text;
  } cases[] = {{1, 131072.0L, "131072"}, {2, 128.0L, "128"}, {3, 0.125L, "0.13"},
               {4, 0.0001220703125L, "0"}};
  for (const auto& c : cases) {
    TSizeModel m;
    // The file is far larger than one step, so the clamp to the original size cannot hide a wrong
    // step.
    m.SetFileSize(10 * GiB);
    MoveUnitBar(m, c.unit);
    StepUp(m);
    EXPECT_EQ(m.PartSize(), c.step) << m.UnitsText();
    EXPECT_EQ(m.SizeFilesText(), c.text) << m.UnitsText();
    EXPECT_EQ(m.JobSizes().part, 128 * KiB) << m.UnitsText();
  }
}

TEST(SizeModel, StepShownAsZeroInGbCountsZero) {
  TSizeModel m;
  m.SetFileSize(3000 * KiB);
  MoveUnitBar(m, 4);
  EXPECT_EQ(m.UnitDivisor(), GiB);
  StepUp(m);
  EXPECT_GT(m.PartSize(), 0);
  EXPECT_EQ(m.SizeFilesText(), "0");
  // 3000 / 128 would need 24 parts, but after a step the count text goes with the size shown,
  // which is "0" here. A unit change behaves differently: it leaves the count text as it was.
  EXPECT_EQ(m.NumPartsText(), "0");
}

TEST(SizeModel, StepClampsToZeroAndToTheOriginalSize) {
  TSizeModel m;
  m.SetFileSize(200 * KiB);
  m.CustomSizeAccepted("100");
  StepDown(m);  // 100 - 128 < 0
  EXPECT_EQ(m.PartSize(), 0);
  EXPECT_EQ(m.SizeFilesText(), "0");
  EXPECT_EQ(m.NumPartsText(), "0");

  StepUp(m);
  EXPECT_EQ(m.SizeFilesText(), "128");
  // The step starts again from the clamped 0, not from -28, so it reaches 128, and 200 / 128 =
  // 1.56 gives 2 parts.
  EXPECT_EQ(m.NumPartsText(), "2");
  StepUp(m);  // 256 > 200
  EXPECT_EQ(m.PartSize(), 200);
  EXPECT_EQ(m.SizeFilesText(), "200");
  EXPECT_EQ(m.NumPartsText(), "1");
}

// Unlike a step or a custom size, a fixed size may exceed the file: 650 stays 650 for a 100 Mb
// file and gives one part. An empty file gives 0 parts. The unit becomes Mb from any start, and
// the original size is converted too: 1500 KiB is 1.4648 Mb, shown as 1.46. For the 10 Mb file, 10
// / 1.38 = 7.25 gives 8.
TEST(SizeModel, FixedSizeSwitchesToMbWithoutClamp) {
  const struct {
    int64_t fileBytes;
    int startUnit;
    long double mb;
    const char* oldSize;
    const char* sizeFiles;
    const char* count;
    int64_t partBytes;
  } cases[] = {
      {100 * MiB, 2, TSizeModel::kSize650Mb, "100", "650", "1", 650 * MiB},
      {0, 2, TSizeModel::kSize650Mb, "0", "650", "0", 650 * MiB},
      {1500 * KiB, 4, TSizeModel::kSize650Mb, "1.46", "650", "1", 650 * MiB},
      {10 * MiB, 1, TSizeModel::kSize144Mb, "10", "1.38", "8", 1447035},  // 1447034.88 bytes
      {1000 * MiB, 3, TSizeModel::kSize230Mb, "1000", "230", "5", 230 * MiB},
  };
  for (const auto& c : cases) {
    TSizeModel m;
    MoveUnitBar(m, c.startUnit);
    m.SetFileSize(c.fileBytes);
    m.FixedSize(c.mb);
    EXPECT_EQ(m.UnitPosition(), 3);
    EXPECT_EQ(m.UnitsText(), "Mb");
    EXPECT_EQ(m.UnitDivisor(), MiB);
    EXPECT_EQ(m.OldSizeText(), c.oldSize);
    EXPECT_EQ(m.SizeFilesText(), c.sizeFiles);
    EXPECT_EQ(m.NumPartsText(), c.count) << c.fileBytes;
    EXPECT_EQ(m.JobSizes().part, c.partBytes);
    EXPECT_EQ(m.JobSizes().total, c.fileBytes);
  }
}

TEST(SizeModel, StoredUnitIsAppliedFromThePreviousPositionAndClamped) {
  const struct {
    int stored;
    int position;
    int32_t divisor;
    const char* text;
  } cases[] = {{4, 4, 1073741824, "Gb"}, {3, 3, 1048576, "Mb"}, {2, 2, 1024, "Kb"},
               {1, 1, 1, "b"},           {0, 1, 1, "b"},        {-7, 1, 1, "b"},
               {9, 4, 1073741824, "Gb"}};
  for (const auto& c : cases) {
    TSizeModel m;
    EXPECT_TRUE(m.ApplyStored(c.stored, "0"));
    EXPECT_EQ(m.PreviousUnitPosition(), 2);
    EXPECT_EQ(m.UnitPosition(), c.position) << c.stored;
    EXPECT_EQ(m.UnitDivisor(), c.divisor) << c.stored;
    EXPECT_EQ(m.UnitsText(), c.text) << c.stored;
  }
}

TEST(SizeModel, StoredSizeIsShownAsStoredAndReadWithTheSeparator) {
  TSizeModel m;
  ASSERT_TRUE(m.ApplyStored(3, "1.38"));
  EXPECT_EQ(m.UnitsText(), "Mb");
  EXPECT_EQ(m.SizeFilesText(), "1.38");
  // No file is open yet, so the original size is 0 and a clamp to it would have wiped the stored
  // size.
  EXPECT_EQ(m.PartSize(), 1.38L);
  m.SetFileSize(10 * MiB);
  EXPECT_EQ(m.NumPartsText(), "8");

  TSizeModel comma(',');
  ASSERT_TRUE(comma.ApplyStored(3, "1,38"));
  EXPECT_EQ(comma.PartSize(), 1.38L);
}

TEST(SizeModel, UnreadableStoredSizeIsIgnored) {
  // "1,38" is unreadable here because this model uses the default separator; the comma model above
  // accepts it.
  for (const char* stored : {"abc", "", "1,38", "1.38.2"}) {
    TSizeModel m;
    EXPECT_FALSE(m.ApplyStored(4, stored)) << stored;
    EXPECT_EQ(m.UnitsText(), "Gb");  // the unit is applied all the same
    EXPECT_EQ(m.PartSize(), 0);
    EXPECT_EQ(m.SizeFilesText(), "0");
    EXPECT_NO_THROW(m.SaveSizeText());  // so the window can still close
  }
}

TEST(SizeModel, CustomSizeClampsToTheFile) {
  TSizeModel m;
  m.SetFileSize(1 * MiB);
  m.CustomSizeAccepted("2000");
  // The limit applies in the current unit: 1 MiB is 1024 Kb, so 2000 becomes 1024.
  EXPECT_EQ(m.PartSize(), 1024);
  EXPECT_EQ(m.SizeFilesText(), "1024");
  EXPECT_EQ(m.NumPartsText(), "1");
}

TEST(SizeModel, CustomTextThatIsNotANumberChangesNothing) {
  for (const char* text : {"", "abc", "-5", "12 34", "1.5.2", "1e3", "1,5", ".", "+3"}) {
    TSizeModel m;
    m.SetFileSize(3000 * KiB);
    m.CustomSizeAccepted("1000");
    try {
      m.CustomSizeAccepted(text);
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid floating point value");
    }
    EXPECT_EQ(m.PartSize(), 1000);
    EXPECT_EQ(m.SizeFilesText(), "1000");
    EXPECT_EQ(m.NumPartsText(), "3");
    EXPECT_EQ(m.SaveSizeText(), "1000");
  }
}

// A decimal custom size is that value in the current unit, rounded down to whole bytes: the
// full stop and the user's own separator both take it.
TEST(SizeModel, CustomDecimalsAreTheValueInTheUnitRoundedDownToBytes) {
  struct Case {
    char separator;
    int unit;
    const char* text;
    int64_t partBytes;
    const char* shown;
  } cases[] = {
      {'.', 3, "4.5", 4718592, "4.5"},          // 4.5 Mb
      {'.', 3, " 9.5 ", 9961472, "9.5"},
      {',', 3, "4,5", 4718592, "4,5"},          // the user's separator
      {',', 3, "4.5", 4718592, "4,5"},          // and the full stop
      {'.', 2, "0.1", 102, "0.1"},              // 102.4 bytes: 102
      {'.', 2, "1.", 1024, "1"},
      {'.', 2, ".5", 512, "0.5"},
      {'.', 4, "1.25", 1342177280, "1.25"},     // 1.25 Gb
      {'.', 1, "100.9", 100, "100"},            // bytes: the fraction goes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TSizeModel m(c.separator);
    m.SetFileSize(10 * GiB);
    MoveUnitBar(m, c.unit);
    m.CustomSizeAccepted(c.text);
    EXPECT_EQ(m.JobSizes().part, c.partBytes);
    EXPECT_EQ(m.SizeFilesText(), c.shown);
    EXPECT_EQ(m.PartCount(), (10 * GiB + c.partBytes - 1) / c.partBytes);
  }
}

// Today's media sizes are exact byte counts: shown in bytes, not clamped to the file.
TEST(SizeModel, FixedBytesShowTheExactFigureInBytes) {
  TSizeModel m;
  m.SetFileSize(10 * GiB);
  m.FixedBytes(4294967295LL);
  EXPECT_EQ(m.UnitsText(), "b");
  EXPECT_EQ(m.UnitPosition(), 1);
  EXPECT_EQ(m.SizeFilesText(), "4294967295");
  EXPECT_EQ(m.OldSizeText(), "10737418240");
  EXPECT_EQ(m.JobSizes().part, 4294967295LL);
  EXPECT_EQ(m.NumPartsText(), "3");
  // Larger than the file: one part, as the other fixed sizes give.
  m.SetFileSize(100 * MiB);
  m.FixedBytes(25025314816LL);
  EXPECT_EQ(m.SizeFilesText(), "25025314816");
  EXPECT_EQ(m.NumPartsText(), "1");
}

TEST(SizeModel, EqualPartsAreTheSmallestSizeThatGivesThatCount) {
  struct Case {
    int64_t total;
    int64_t parts;
    int64_t bytes;  // 0: no size gives that count
  } cases[] = {
      {1000003, 7, 142858},  // six of 142,858 bytes and one of 142,855
      {1000003, 1, 1000003},
      {1000003, 1000003, 1},
      {1000003, 1000004, 0},  // more parts than bytes
      {10, 6, 0},             // 2 bytes give 5 parts, 1 byte 10
      {10, 5, 2},
      {10, 4, 3},             // 3 + 3 + 3 + 1
      {0, 1, 0},
      {10, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.total) + " bytes in " + std::to_string(c.parts));
    TSizeModel m;
    MoveUnitBar(m, 1);
    m.SetFileSize(c.total);
    EXPECT_EQ(m.EqualPartBytes(c.parts), c.bytes);
  }
  // Shown in the current unit, handed to the job exactly.
  TSizeModel m;
  m.SetFileSize(1000003);
  m.SetPartBytes(m.EqualPartBytes(7));
  EXPECT_EQ(m.UnitsText(), "Kb");
  EXPECT_EQ(m.SizeFilesText(), "139.51");
  EXPECT_EQ(m.JobSizes().part, 142858);
  EXPECT_EQ(m.NumPartsText(), "7");
}

TEST(SizeModel, OpeningAnotherFileKeepsPartSizeAndUnit) {
  TSizeModel m;
  m.SetFileSize(3000 * KiB);
  EXPECT_EQ(m.NumPartsText(), "0");  // no part size yet: the count keeps its text
  m.CustomSizeAccepted("1000");
  MoveUnitBar(m, 3);
  m.SetFileSize(10 * MiB);
  EXPECT_EQ(m.UnitsText(), "Mb");
  EXPECT_EQ(m.OldSizeText(), "10");
  // 1000 Kb becomes 1000 / 1024 = 0.9766 Mb, and opening the new file leaves that size alone.
  EXPECT_EQ(m.SizeFilesText(), "0.98");
  EXPECT_EQ(m.NumPartsText(), "11");  // 10240 Kb / 1000 Kb
}

TEST(SizeModel, MissingFileShowsZero) {
  TSizeModel m;
  m.CustomSizeAccepted("5");
  m.SetFileSize(-1);
  EXPECT_EQ(m.OldSizeText(), "0");
  // The -1 counts as size 0, so it leads to no negative count.
  EXPECT_EQ(m.PartCount(), 0);
}

TEST(SizeModel, SaveSizeIsThePartSizeTextInGeneralForm) {
  // Three steps are 384 KiB, or 0.375 Mb, saved as 0.38 with the model's own separator. The saved
  // text is rounded, so in Gb the same size is saved as "0".
  const struct {
    char separator;
    int unit;
    int steps;
    const char* saved;
  } cases[] = {{'.', 2, 3, "384"}, {'.', 3, 3, "0.38"}, {',', 3, 3, "0,38"},
               {'.', 4, 3, "0"},   {'.', 1, 1, "131072"}};
  for (const auto& c : cases) {
    TSizeModel m(c.separator);
    m.SetFileSize(GiB);
    MoveUnitBar(m, c.unit);
    for (int i = 0; i < c.steps; ++i) StepUp(m);
    EXPECT_EQ(m.SaveSizeText(), c.saved);
  }
  TSizeModel stored;
  stored.ApplyStored(3, "1.380");
  EXPECT_EQ(stored.SaveSizeText(), "1.38");
}

// The count shown must be the number of parts a split of the same byte counts writes, also for
// files and parts of 2^31 bytes and more, in every unit.
TEST(SizeModel, CountEqualsPartsWrittenForTheJobSizes) {
  // The pairs lie on both sides of 2^31 and of exact multiples. In the last one, 2^18 parts of
  // 2^44 + 1 bytes just cover the total, giving 262144; a part one byte smaller would need 262145.
  const struct {
    int64_t total;
    int64_t part;
  } cases[] = {
      {1, 1},
      {1000, 3},
      {3000 * KiB, 1000 * KiB},
      {3000 * KiB, 1001 * KiB},
      {3000 * KiB, 3000 * KiB},
      {2 * GiB - 1, 2 * GiB - 1},
      {2 * GiB, 2 * GiB - 1},
      {2 * GiB + 1, 2 * GiB},
      {4 * GiB, 2 * GiB},
      {4 * GiB + 1, 64 * KiB},
      {8 * GiB + 5, 2 * GiB},
      {10 * GiB, 2 * GiB - 1},
      {8 * GiB, 4 * GiB},
      {1024 * GiB, GiB - 1},
      {(int64_t{1} << 62) + 12345, (int64_t{1} << 44) + 1},
  };
  for (const auto& c : cases) {
    TSizeModel m;
    // In bytes the custom size, which takes only whole numbers, can express each part exactly. The
    // file size comes first because the custom size is clamped to it.
    MoveUnitBar(m, 1);
    m.SetFileSize(c.total);
    m.CustomSizeAccepted(std::to_string(c.part));
    const int64_t written = PartsWritten(c.total, c.part);
    for (int unit : {1, 2, 3, 4, 2, 1}) {
      MoveUnitBar(m, unit);
      TJobSizes job = m.JobSizes();
      EXPECT_EQ(job.total, c.total) << m.UnitsText();
      EXPECT_EQ(job.part, c.part) << m.UnitsText();
      EXPECT_EQ(m.PartCount(), written) << c.total << " / " << c.part << " in " << m.UnitsText();
    }
    // This text dates from the accepted custom size; the unit moves since then have not rewritten
    // it.
    EXPECT_EQ(m.NumPartsText(), std::to_string(written));
  }
}

}  // namespace
