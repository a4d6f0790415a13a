#include <gtest/gtest.h>

#include <string>

#include "splitter/engine/Reassembler.h"

namespace {

TEST(OutputNames, PackageAndScriptFollowTheSourceName) {
  const struct {
    const char* source;
    const char* package;
    const char* script;
  } cases[] = {
      {"C:\\films\\movie.avi", "D:\\out\\movie_.exe", "D:\\out\\movie.bat"},
      {"C:\\docs\\README", "D:\\out\\README_.exe", "D:\\out\\README.bat"},
      {"C:\\x\\a.tar.gz", "D:\\out\\a.tar_.exe", "D:\\out\\a.tar.bat"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.package, JoinerPackagePath(c.source, "D:\\out\\"));
    EXPECT_EQ(c.script, BatchScriptPath(c.source, "D:\\out\\"));
  }
}

TEST(PartList, MovieInThreePartsIsFortyBytes) {
  std::string list = BuildPartList("movie.avi", 3);
  EXPECT_EQ("movie.avi|movie.000|movie.001|movie.002|", list);
  EXPECT_EQ(40u, list.size());
  EXPECT_EQ("README|README.000|README.001|", BuildPartList("README", 2));
}

TEST(BatchLine, TwoAndThreeParts) {
  EXPECT_EQ("Copy /b \"movie.000\"+\"movie.001\" \"movie.avi\"", BuildBatchLine("movie.avi", 2));
  EXPECT_EQ("Copy /b \"movie.000\"+\"movie.001\"+\"movie.002\" \"movie.avi\"",
            BuildBatchLine("movie.avi", 3));
}

TEST(BatchLine, PercentIsDoubledEverywhere) {
  EXPECT_EQ("Copy /b \"100%%.000\"+\"100%%.001\" \"100%%.txt\"", BuildBatchLine("100%.txt", 2));
  EXPECT_EQ("Copy /b \"a%%b%%.000\"+\"a%%b%%.001\"+\"a%%b%%.002\" \"a%%b%%.x%%\"",
            BuildBatchLine("a%b%.x%", 3));
}

TEST(BatchLine, ComputedLengthIsTheLengthOfTheLine) {
  const char* names[] = {"movie.avi", "README", "notes.html", "a%b.txt", "x", "%.%", "a.tar.gz"};
  const int counts[] = {1, 2, 3, 999, 1000, 1001, 2500};
  for (const char* name : names)
    for (int n : counts)
      EXPECT_EQ(static_cast<int64_t>(BuildBatchLine(name, n).size()), BatchLineLength(name, n))
          << name << " in " << n << " parts";
}

TEST(BatchLine, TwelveCharacterNameIsFifteenPerPartPlusTwentyTwo) {
  EXPECT_EQ(2272, BatchLineLength("abcdefgh.txt", 150));  // refused
  EXPECT_EQ(1972, BatchLineLength("abcdefgh.txt", 130));  // passes
  EXPECT_EQ(2047, BatchLineLength("abcdefgh.txt", 135));  // exactly the limit
  EXPECT_EQ(2048, BatchLineLength("abcdef.txt", 156));    // one over
}

TEST(BatchLine, NamesWithoutAThreeLetterExtensionAreMeasuredAsWritten) {
  // README takes 13 characters per part ("README.000" quoted, and a plus sign): 13 N + 16.
  EXPECT_EQ(2616, BatchLineLength("README", 200));
  // A "%" takes two characters on the line, in every part name and in the target.
  EXPECT_EQ(BatchLineLength("abcdefgh.txt", 135) + 136, BatchLineLength("abcdefg%.txt", 135));
}

TEST(BatchLine, WarningTextIsSevenLinesJoinedByCarriageReturns) {
  EXPECT_STREQ(
      "Batch file's command line will be larger than Windows\r"
      "itself allows it to be..  You have three options:\r"
      "\r"
      " - Rename the file you want to split to a much shorter name\r"
      " - Split file to a smaller quantity of files\r"
      " - Use the newer 'executable' system instead of the\r"
      "   'DOS batch file' mode to re-assemble the file",
      kBatchLineWarning);
}

}  // namespace
