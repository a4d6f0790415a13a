/*
 * Checks the path helpers of Paths.h on fixed strings, with no file touched. One table drives the
 * four functions that take a path apart, and literal checks cover trimming a trailing backslash
 * and swapping an extension. The last two tests turn to the split itself: how the parts and
 * recovery parts are named from the source name, and how many parts a total size gives.
 */
#include <gtest/gtest.h>

#include <string>

#include "splitter/engine/Paths.h"

namespace {

struct PathCase {
  const char* path;
  const char* name;  // ExtractFileName
  const char* folder;  // ExtractFilePath
  const char* dir;  // ExtractFileDir
  const char* ext;  // ExtractFileExt
};

// In every row folder + name gives path back. The dir is the folder less its last backslash,
// unless that would cut a root: "C:\" and "\" stay whole. The extension is sought in the name
// alone, so the dot of "C:\dir.old\README" yields none.
const PathCase kPaths[] = {
    {"C:\\films\\movie.avi", "movie.avi", "C:\\films\\", "C:\\films", ".avi"},
    {"C:\\movie.avi", "movie.avi", "C:\\", "C:\\", ".avi"},
    {"C:movie.avi", "movie.avi", "C:", "C:", ".avi"},
    {"movie.avi", "movie.avi", "", "", ".avi"},
    {"C:\\films\\", "", "C:\\films\\", "C:\\films", ""},
    {"C:\\", "", "C:\\", "C:\\", ""},
    {"\\\\server\\share\\x.bin", "x.bin", "\\\\server\\share\\", "\\\\server\\share", ".bin"},
    {"\\x.bin", "x.bin", "\\", "\\", ".bin"},
    {"a.tar.gz", "a.tar.gz", "", "", ".gz"},
    {"README", "README", "", "", ""},
    {"C:\\dir.old\\README", "README", "C:\\dir.old\\", "C:\\dir.old", ""},
    {"name.", "name.", "", "", "."},
    {"", "", "", "", ""},
    // UTF-8: Greek, Chinese with an emoji; and letters whose double-byte (Shift-JIS) forms end in
    // the byte of "\" (0x5C), which UTF-8 never uses inside a character.
    {"C:\\\xCE\xB1\xCF\x80\xCF\x8C\\\xE6\x96\x87\xE4\xBB\xB6 \xF0\x9F\x98\x80.txt",
     "\xE6\x96\x87\xE4\xBB\xB6 \xF0\x9F\x98\x80.txt", "C:\\\xCE\xB1\xCF\x80\xCF\x8C\\",
     "C:\\\xCE\xB1\xCF\x80\xCF\x8C", ".txt"},
    {"C:\\\xE8\xA1\xA8\\\xE3\x82\xBD.\xE8\xA1\xA8", "\xE3\x82\xBD.\xE8\xA1\xA8",
     "C:\\\xE8\xA1\xA8\\", "C:\\\xE8\xA1\xA8", ".\xE8\xA1\xA8"},
};

TEST(Paths, NameFolderDirAndExtension) {
  for (const PathCase& c : kPaths) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.name, ExtractFileName(c.path));
    EXPECT_EQ(c.folder, ExtractFilePath(c.path));
    EXPECT_EQ(c.dir, ExtractFileDir(c.path));
    EXPECT_EQ(c.ext, ExtractFileExt(c.path));
  }
}

TEST(Paths, ExcludeTrailingDelimiterKeepsDriveRoots) {
  EXPECT_EQ("C:\\films", ExcludeTrailingDelimiter("C:\\films\\"));
  EXPECT_EQ("C:\\films", ExcludeTrailingDelimiter("C:\\films"));
  // Without its backslash "C:" would mean the current directory of the drive, not its root.
  EXPECT_EQ("C:\\", ExcludeTrailingDelimiter("C:\\"));
  EXPECT_EQ("\\", ExcludeTrailingDelimiter("\\"));
  EXPECT_EQ("", ExcludeTrailingDelimiter(""));
}

TEST(Paths, ChangeExtensionReplacesOrAppends) {
  EXPECT_EQ("C:\\films\\movie.bat", ChangeFileExt("C:\\films\\movie.avi", ".bat"));
  EXPECT_EQ("README.bat", ChangeFileExt("README", ".bat"));
  EXPECT_EQ("a.tar.000", ChangeFileExt("a.tar.gz", ".000"));
  // The dot belongs to the folder, so the new extension is appended instead of replacing
  // ".old\README".
  EXPECT_EQ("C:\\dir.old\\README.000", ChangeFileExt("C:\\dir.old\\README", ".000"));
  // An empty extension takes the dot away too, leaving the bare base name.
  EXPECT_EQ("movie", ChangeFileExt("movie.avi", ""));
}

// Both names change only the last extension: a part's to its number in three digits at least, a
// recovery part's to "rec" and its row counted from 1, which no part's name ever is.
TEST(PartNames, PartsAndRecoveryPartsChangeOnlyTheLastExtension) {
  const struct {
    const char* file;
    int n;
    const char* part;      // PartName(file, n)
    const char* recovery;  // RecoveryPartName(file, n); nullptr past the last recovery row
  } cases[] = {
      {"movie.avi", 0, "movie.000", "movie.rec1"},
      {"movie.avi", 3, "movie.003", "movie.rec4"},
      {"movie.avi", 12, "movie.012", nullptr},
      {"movie.avi", 999, "movie.999", nullptr},
      {"movie.avi", 1000, "movie.1000", nullptr},
      {"movie.avi", 12345, "movie.12345", nullptr},
      {"README", 0, "README.000", "README.rec1"},
      {"README", 1, "README.001", "README.rec2"},
      {"a.tar.gz", 0, "a.tar.000", "a.tar.rec1"},
      {"a.tar.gz", 2, "a.tar.002", "a.tar.rec3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.n));
    EXPECT_EQ(c.part, PartName(c.file, c.n));
    // Rows past the last recovery row have no name to expect, so RecoveryPartName is not called
    // for them.
    if (!c.recovery) continue;
    EXPECT_EQ(c.recovery, RecoveryPartName(c.file, c.n));
    // Part numbers of three, four and six digits, so that a longer number is compared as well.
    for (int n : {0, 1, 999, 1000, 123456})
      EXPECT_NE(RecoveryPartName(c.file, c.n), PartName(c.file, n)) << n;
  }
}

TEST(PartCount, CeilingOfTotalOverPartSize) {
  EXPECT_EQ(3, PartCount(2500, 1000));
  // An exact multiple adds no empty part at the end.
  EXPECT_EQ(3, PartCount(3000, 1000));
  EXPECT_EQ(0, PartCount(0, 1000));
  EXPECT_EQ(1, PartCount(10, 4294967295LL));
  // 2^32 bytes in parts of 2^32 - 1 leave one byte for a second part; a total cut to 32 bits would
  // be 0.
  EXPECT_EQ(2, PartCount(4294967296LL, 4294967295LL));
  EXPECT_EQ(1001, PartCount(1001, 1));
}

}  // namespace
