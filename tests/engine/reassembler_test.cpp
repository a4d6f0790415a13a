#include <gtest/gtest.h>

#include <string>

#include "splitter/base/Text.h"
#include "splitter/engine/BatchScript.h"
#include "splitter/engine/IntegrityRecord.h"
#include "splitter/engine/JoinerPackage.h"
#include "splitter/engine/Paths.h"

namespace {

// Names outside single-byte code pages: Greek, Chinese with an emoji (a surrogate pair in
// UTF-16), and the euro sign, which OEM code pages 437 and 850 lack.
const std::string kGreek = "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC";
const std::string kChineseEmoji = "\xE6\x96\x87\xE4\xBB\xB6 \xF0\x9F\x98\x80";
const std::string kEuro = "\xE2\x82\xAC";
const std::string kCafe = "caf\xC3\xA9";  // e acute: 0x82 in OEM 437 and 850

// A stand-in for the OEM code page: ASCII as it is, e acute as 0x82, nothing else.
bool FakeOem(const std::string& text, std::string& bytes) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += text[i];
    } else if (text.compare(i, 2, "\xC3\xA9") == 0) {
      out += '\x82';
      ++i;
    } else {
      return false;
    }
  }
  bytes = out;
  return true;
}

// What a command interpreter makes of a batch line: one pass from left to right, "%~n0" gives
// the script's name without ".bat" and "%%" a percent sign; what it yields is not read again.
std::string Expand(const std::string& line, const std::string& scriptBase) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line.compare(i, 4, "%~n0") == 0) {
      out += scriptBase;
      i += 3;
    } else if (line.compare(i, 2, "%%") == 0) {
      out += '%';
      ++i;
    } else {
      out += line[i];
    }
  }
  return out;
}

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

TEST(BatchLine, LengthCountsCharactersAsTheCommandInterpreterDoes) {
  // One character for every accented letter, Greek or Chinese letter, two for the emoji (a
  // surrogate pair), however many bytes their UTF-8 takes.
  const std::string names[] = {kGreek + ".bin", kChineseEmoji + ".txt", kCafe + " 50%.dat",
                               kEuro, "x." + kEuro};
  for (const std::string& name : names)
    for (int n : {1, 2, 3, 1001})
      EXPECT_EQ(static_cast<int64_t>(Widen(BuildBatchLine(name, n)).size()),
                BatchLineLength(name, n))
          << name << " in " << n << " parts";
  // "Copy /b ", three quoted names of 8 letters and ".00n", two plus signs, the quoted target.
  EXPECT_EQ(8 + 3 * (1 + 8 + 4 + 1) + 2 + (1 + 1 + 12 + 1), BatchLineLength(kGreek + ".bin", 3));
}

TEST(BatchForm, TheNameDecidesHowTheScriptNamesTheFiles) {
  const struct {
    std::string name;
    TBatchForm form;
    const char* script;  // in two parts, as FakeOem converts it
  } cases[] = {
      {"movie.avi", TBatchForm::kNamed, "Copy /b \"movie.000\"+\"movie.001\" \"movie.avi\"\r\n"},
      {"100% sure.dat", TBatchForm::kNamed,
       "Copy /b \"100%% sure.000\"+\"100%% sure.001\" \"100%% sure.dat\"\r\n"},
      {kCafe + ".txt", TBatchForm::kNamed,
       "Copy /b \"caf\x82.000\"+\"caf\x82.001\" \"caf\x82.txt\"\r\n"},
      {kGreek + ".bin", TBatchForm::kSelfNamed,
       "Copy /b \"%~n0.000\"+\"%~n0.001\" \"%~n0.bin\"\r\n"},
      {kChineseEmoji + ".txt", TBatchForm::kSelfNamed,
       "Copy /b \"%~n0.000\"+\"%~n0.001\" \"%~n0.txt\"\r\n"},
      {kEuro + " x." + kCafe, TBatchForm::kSelfNamed,
       "Copy /b \"%~n0.000\"+\"%~n0.001\" \"%~n0.caf\x82\"\r\n"},
      {kEuro + " report.t%t", TBatchForm::kSelfNamed,
       "Copy /b \"%~n0.000\"+\"%~n0.001\" \"%~n0.t%%t\"\r\n"},
      {kEuro, TBatchForm::kSelfNamed, "Copy /b \"%~n0.000\"+\"%~n0.001\" \"%~n0\"\r\n"},
      {kEuro + " 50%.txt", TBatchForm::kRefused, nullptr},
      {"prices." + kEuro, TBatchForm::kRefused, nullptr},
      {kGreek + "." + kGreek, TBatchForm::kRefused, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.form, BatchFormOf(c.name, FakeOem));
    std::string script = "stale";
    EXPECT_EQ(c.script != nullptr, BuildBatchScript(c.name, 2, FakeOem, script));
    if (c.script) {
      EXPECT_EQ(c.script, script);
    }
    const std::string refusal = BatchFormRefusal(c.name, FakeOem);
    if (c.form != TBatchForm::kRefused) {
      EXPECT_EQ("", refusal);
    } else {
      EXPECT_NE(std::string::npos, refusal.find("\"" + c.name + "\"")) << refusal;
      EXPECT_NE(std::string::npos, refusal.find("'executable'")) << refusal;
      EXPECT_NE(std::string::npos, refusal.find("OEM code page")) << refusal;
    }
  }
  // The message says which part of the name is the obstacle.
  EXPECT_NE(std::string::npos, BatchFormRefusal("prices." + kEuro, FakeOem).find("extension"));
  EXPECT_NE(std::string::npos, BatchFormRefusal(kEuro + " 50%.txt", FakeOem).find("\"%\""));
}

TEST(BatchForm, TheSelfNamedLineRunsAsTheLineWithTheNamesWrittenOut) {
  // The script is saved as base + ".bat", so %~n0 is the source's base name.
  const std::string names[] = {kGreek + ".bin",   kChineseEmoji + ".txt", kEuro + " a!b&c (1).x",
                               kEuro + ".t%t%",   kEuro,                  kEuro + " a..b.tar.gz",
                               kEuro + " 50%.txt"};
  for (const std::string& name : names)
    for (int n : {1, 2, 3, 1001}) {
      const std::string base = ChangeFileExt(name, "");
      EXPECT_EQ(Expand(BuildBatchLine(name, n), base),
                Expand(BuildSelfNamedBatchLine(name, n), base))
          << name << " in " << n << " parts";
    }
}

}  // namespace
