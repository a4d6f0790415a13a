#include <gtest/gtest.h>

#include <string>

#include "splitter/engine/Reassembler.h"
#include "splitter/base/Errors.h"
#include "tests/engine/engine_test_util.h"

namespace {

using namespace enginetest;

// Code pages in which the test's accented and euro characters are known.
bool WesternCodePages() {
  UINT oem = GetOEMCP();
  return GetACP() == 1252 && (oem == 437 || oem == 850);
}

TEST(BatchScript, OneLineEndedByCrLfNamedAfterTheSource) {
  const struct {
    const char* source;
    int parts;
    const char* script;
    const char* content;
  } cases[] = {
      {"movie.avi", 3, "movie.bat",
       "Copy /b \"movie.000\"+\"movie.001\"+\"movie.002\" \"movie.avi\"\r\n"},
      {"movie.avi", 2, "movie.bat", "Copy /b \"movie.000\"+\"movie.001\" \"movie.avi\"\r\n"},
      {"50%off.txt", 3, "50%off.bat",
       "Copy /b \"50%%off.000\"+\"50%%off.001\"+\"50%%off.002\" \"50%%off.txt\"\r\n"},
      {"README", 2, "README.bat", "Copy /b \"README.000\"+\"README.001\" \"README\"\r\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteBatchScript(std::string("C:\\elsewhere\\") + c.source, dir.Path(), c.parts);
    EXPECT_EQ(c.content, ReadBytes(dir / c.script)) << c.source;
  }
}

TEST(BatchScript, ReplacesALongerScript) {
  TempDir dir;
  ASSERT_TRUE(WriteBytes(dir / "movie.bat", std::string(5000, 'x')));
  WriteBatchScript(dir / "movie.avi", dir.Path(), 2);
  EXPECT_EQ("Copy /b \"movie.000\"+\"movie.001\" \"movie.avi\"\r\n", ReadBytes(dir / "movie.bat"));
}

TEST(BatchScript, LineOfExactly2047CharactersIsWrittenWhole) {
  TempDir dir;
  WriteBatchScript(dir / "abcdefgh.txt", dir.Path(), 135);
  EXPECT_EQ(2047 + 2, FileSize(dir / "abcdefgh.bat"));
}

TEST(BatchScript, LineIsWrittenInTheOemCodePage) {
  if (!WesternCodePages()) GTEST_SKIP() << "needs ANSI code page 1252 and OEM 437 or 850";
  TempDir dir;
  WriteBatchScript(dir / "caf\xe9.txt", dir.Path(), 2);  // e acute: 0xE9 in ANSI, 0x82 in OEM
  EXPECT_EQ("Copy /b \"caf\x82.000\"+\"caf\x82.001\" \"caf\x82.txt\"\r\n",
            ReadBytes(dir / "caf\xe9.bat"));
  std::string oem;
  EXPECT_TRUE(ToOemCodePage("movie.avi", oem));
  EXPECT_EQ("movie.avi", oem);
}

TEST(BatchScript, NameWithoutOemFormIsRefusedByTheCheckAndTheWriter) {
  if (!WesternCodePages()) GTEST_SKIP() << "needs ANSI code page 1252 and OEM 437 or 850";
  const std::string euro = "\x80uro.txt";  // the euro sign has no form in OEM 437 or 850
  std::string warning;
  EXPECT_FALSE(CheckBatchLineLength(euro, 2, &warning));
  EXPECT_NE(std::string::npos, warning.find("OEM")) << warning;
  EXPECT_NE(std::string::npos, warning.find(euro)) << warning;
  TempDir dir;
  EXPECT_THROW(WriteBatchScript(dir / euro, dir.Path(), 2), EVelkanError);
  EXPECT_FALSE(Exists(dir / "\x80uro.bat"));
}

TEST(BatchLineCheck, AnswersWithTheWarningWhenTheLineIsTooLong) {
  const struct {
    const char* name;
    int parts;
    bool fits;
  } cases[] = {
      {"abcdefgh.txt", 135, true},   // 2047: passes
      {"abcdef.txt", 156, false},    // 2048
      {"abcdefgh.txt", 150, false},  // 2272
      {"abcdefgh.txt", 130, true},   // 1972
      {"README", 200, false},        // 2616, though a three-letter estimate would pass it
  };
  for (const auto& c : cases) {
    std::string warning = "stale";
    EXPECT_EQ(c.fits, CheckBatchLineLength(c.name, c.parts, &warning)) << c.name << " " << c.parts;
    EXPECT_EQ(c.fits ? std::string() : std::string(kBatchLineWarning), warning);
    EXPECT_EQ(c.fits, CheckBatchLineLength(c.name, c.parts, nullptr));
  }
}

TEST(BatchScript, FullDiskDeletesThePartialScript) {
  TempDir dir;
  FullDiskAfter full(10);
  try {
    WriteBatchScript(dir / "movie.avi", dir.Path(), 3);
    ADD_FAILURE() << "no error raised";
  } catch (const EOSError& e) {
    EXPECT_EQ((DWORD)ERROR_DISK_FULL, e.Code());
    EXPECT_NE(std::string::npos, std::string(e.what()).find("movie.bat")) << e.what();
  }
  EXPECT_FALSE(Exists(dir / "movie.bat"));
}

TEST(BatchScript, ScriptThatCannotBeCreatedRaises) {
  TempDir dir;
  ASSERT_TRUE(CreateDirectoryA((dir / "movie.bat").c_str(), nullptr));
  EXPECT_THROW(WriteBatchScript(dir / "movie.avi", dir.Path(), 3), EOSError);
  EXPECT_TRUE(Exists(dir / "movie.bat"));
}

}  // namespace
