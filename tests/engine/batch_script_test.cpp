/*
 * Checks the one-line "Copy /b" script that joins a file's parts: its exact bytes, its length
 * limit, and what happens when it cannot be written. Names run through three forms: plain text,
 * the OEM code page, and "%~n0" where that code page cannot hold the name. The check made
 * beforehand and the writer have to agree on which names are refused, down to the message. One
 * test splits real files and has the command interpreter rebuild them. Tests whose results depend
 * on the OEM code page skip themselves outside 437 and 850.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <string>
#include <vector>

#include "splitter/base/Errors.h"
#include "splitter/engine/BatchScript.h"
#include "splitter/engine/Paths.h"
#include "splitter/engine/SplitJob.h"
#include "tests/engine/engine_test_util.h"

namespace {

using namespace enginetest;

// OEM code pages in which the test's accented and euro characters are known.
bool WesternCodePages() {
  UINT oem = GetOEMCP();
  return oem == 437 || oem == 850;
}

// In a batch file "%%" stands for one "%", so each "%" of a name is doubled inside the line, while
// the script's own file name keeps a single one.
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
    TempFolder dir;
    // The source is never created, so the writer has to work from its name alone. The script goes
    // to the save folder, not beside the source.
    WriteBatchScript(std::string("C:\\elsewhere\\") + c.source, dir.Path(), c.parts);
    EXPECT_EQ(c.content, ReadBytes(dir / c.script)) << c.source;
  }
}

TEST(BatchScript, ReplacesALongerScript) {
  TempFolder dir;
  // The old content is far longer than the new line, so a writer that overwrote without truncating
  // would leave a tail of x's.
  ASSERT_TRUE(WriteBytes(dir / "movie.bat", std::string(5000, 'x')));
  WriteBatchScript(dir / "movie.avi", dir.Path(), 2);
  EXPECT_EQ("Copy /b \"movie.000\"+\"movie.001\" \"movie.avi\"\r\n", ReadBytes(dir / "movie.bat"));
}

TEST(BatchScript, LineOfExactly2047CharactersIsWrittenWhole) {
  TempFolder dir;
  WriteBatchScript(dir / "abcdefgh.txt", dir.Path(), 135);
  // "Copy /b " takes 8 characters, 135 quoted part names of 14 take 1890, the 134 plus signs
  // between them 134, and the space with the quoted target 15: 2047 in all. The CR LF adds 2 bytes
  // to the file but does not count towards the line's limit.
  EXPECT_EQ(2047 + 2, FileSize(dir / "abcdefgh.bat"));
}

TEST(BatchScript, LineIsWrittenInTheOemCodePage) {
  if (!WesternCodePages()) GTEST_SKIP() << "needs OEM code page 437 or 850";
  TempFolder dir;
  WriteBatchScript(dir / "caf\xC3\xA9.txt", dir.Path(), 2);  // e acute: 0x82 in OEM
  EXPECT_EQ("Copy /b \"caf\x82.000\"+\"caf\x82.001\" \"caf\x82.txt\"\r\n",
            ReadBytes(dir / "caf\xC3\xA9.bat"));
  std::string oem;
  EXPECT_TRUE(ToOemCodePage("movie.avi", oem));
  EXPECT_EQ("movie.avi", oem);
}

// Names the OEM code page cannot hold, whose scripts name the parts through their own name:
// Greek, Chinese with an emoji (a surrogate pair), and the euro sign with characters the
// command interpreter treats specially outside quotes and a "%" in the extension.
const struct {
  const char* name;
  const char* target;  // how the script writes the target
} kNonOemNames[] = {
    {"\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC.bin", "%~n0.bin"},
    {"\xE6\x96\x87\xE4\xBB\xB6 \xF0\x9F\x98\x80.txt", "%~n0.txt"},
    {"\xE2\x82\xAC a!b (1), c=d; e.t%t", "%~n0.t%%t"},
};

// "%~n0" expands to the running script's own base name, which the file system holds in Unicode, so
// the text itself needs no character outside the OEM code page. Only the extension is written out,
// with its "%" doubled. The script must therefore keep the base name it was given.
TEST(BatchScript, NameWithoutOemFormGetsAScriptThatNamesThePartsThroughItsOwnName) {
  if (!WesternCodePages()) GTEST_SKIP() << "needs OEM code page 437 or 850";
  for (const auto& c : kNonOemNames) {
    const std::string name = c.name;
    // The stale text shows that a passing check empties the warning instead of leaving it
    // untouched.
    std::string warning = "stale";
    EXPECT_TRUE(CheckBatchLineLength(name, 3, &warning)) << name;
    EXPECT_EQ("", warning);
    EXPECT_EQ("", BatchScriptRefusal(name));
    TempFolder dir;
    WriteBatchScript(dir / name, dir.Path(), 3);
    EXPECT_EQ("Copy /b \"%~n0.000\"+\"%~n0.001\"+\"%~n0.002\" \"" + std::string(c.target) +
                  "\"\r\n",
              ReadBytes(dir / ChangeFileExt(name, ".bat")))
        << name;
  }
}

TEST(BatchScript, NameThatNoScriptCanCarryIsRefusedByTheCheckAndTheWriter) {
  if (!WesternCodePages()) GTEST_SKIP() << "needs OEM code page 437 or 850";
  const struct {
    const char* name;
    const char* script;
    const char* why;  // in the message
  } cases[] = {
      // The euro sign has no form in OEM 437 or 850: not in the extension...
      {"prices.\xE2\x82\xAC", "prices.bat", "extension"},
      // ...nor beside a "%" in the base name, which the script's own name would carry.
      {"\xE2\x82\xAC 50%.txt", "\xE2\x82\xAC 50%.bat", "\"%\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string warning;
    EXPECT_FALSE(CheckBatchLineLength(c.name, 2, &warning));
    // The refusal, the check's warning and, below, the writer's exception must carry the same
    // text, so a user is told the same thing at either point.
    EXPECT_EQ(BatchScriptRefusal(c.name), warning);
    EXPECT_NE(std::string::npos, warning.find(c.why)) << warning;
    EXPECT_NE(std::string::npos, warning.find(std::string("\"") + c.name + "\"")) << warning;
    EXPECT_NE(std::string::npos, warning.find("'executable'")) << warning;
    TempFolder dir;
    try {
      WriteBatchScript(dir / c.name, dir.Path(), 2);
      // Reached only when the writer does not throw. An exception of another type passes the
      // handler and fails the test too.
      ADD_FAILURE() << "written";
    } catch (const EVelkanError& e) {
      EXPECT_EQ(warning, e.what());
    }
    EXPECT_FALSE(Exists(dir / c.script));
  }
}

TEST(BatchScript, CommandInterpreterRebuildsNamesInAnyScript) {
  if (!WesternCodePages()) GTEST_SKIP() << "needs OEM code page 437 or 850";
  std::vector<std::string> names;
  for (const auto& c : kNonOemNames) names.push_back(c.name);
  names.push_back("caf\xC3\xA9 \xC3\xA0 la cr\xC3\xA8me.dat");  // accented: the line as specified
  for (const std::string& name : names) {
    // Separate folders make sure the file read at the end was built by the script and is not the
    // source itself.
    TempFolder sourceDir;
    TempFolder partsDir;
    const std::string data = RandomBytes(2500, static_cast<uint32_t>(name.size()));
    ASSERT_TRUE(WriteBytes(sourceDir / name, data));
    const std::atomic<bool> cancel{false};
    // 2500 bytes in parts of 1000 give three parts: 1000, 1000 and 500.
    const TSplitResult result =
        TSplitJob({sourceDir / name, partsDir.Path(), 1000, 2500}).Run(nullptr, cancel);
    ASSERT_TRUE(result.Done()) << result.errorText;
    WriteBatchScript(sourceDir / name, partsDir.Path(), result.PartCount());
    // The script names its parts without a folder, so it has to run with the parts' folder as the
    // current one.
    EXPECT_EQ(0u, RunBatch(partsDir.Path(), ChangeFileExt(name, ".bat"))) << name;
    EXPECT_TRUE(ReadBytes(partsDir / name) == data) << "not rebuilt byte for byte: " << name;
  }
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
    // The warning is optional: with null the answer must be the same.
    EXPECT_EQ(c.fits, CheckBatchLineLength(c.name, c.parts, nullptr));
  }
}

TEST(BatchScript, FullDiskDeletesThePartialScript) {
  TempFolder dir;
  // The seam cuts the first write to 10 bytes and fails a later one with ERROR_DISK_FULL, so the
  // script already exists in part when the error comes. Declared after the folder, the guard is
  // destroyed first and the real write function is back before cleanup.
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
  TempFolder dir;
  // A folder that already bears the script's name makes creating the file fail. It must still be
  // there afterwards: cleaning up after an error may not remove what the writer did not create.
  ASSERT_TRUE(CreateDirectoryA((dir / "movie.bat").c_str(), nullptr));
  EXPECT_THROW(WriteBatchScript(dir / "movie.avi", dir.Path(), 3), EOSError);
  EXPECT_TRUE(Exists(dir / "movie.bat"));
}

}  // namespace
