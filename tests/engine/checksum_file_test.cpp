// The checksum file's text: what Velkan writes, what it reads back, and which files it takes for
// its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "splitter/engine/ChecksumFile.h"

namespace {

// 2025-03-01 14:22:06 in DOS form.
const int32_t kDate = static_cast<int32_t>((45u << 25) | (3u << 21) | (1u << 16) | (14u << 11) |
                                           (22u << 5) | 3u);

// The description the tests start from. The seconds field of its date counts in twos, so 3 there
// reads as :06.
TSfvOriginal Movie() {
  TSfvOriginal o;
  o.name = "movie.avi";
  o.size = 2500;
  o.dosDate = kDate;
  return o;
}

// Only the last extension gives way to .sfv, so a.tar.gz becomes a.tar.sfv, and a name without one
// simply gains it.
TEST(ChecksumFile, NamedAfterTheSourceInTheSaveFolder) {
  EXPECT_EQ(ChecksumFilePath("C:\\in\\movie.avi", "D:\\out\\"), "D:\\out\\movie.sfv");
  EXPECT_EQ(ChecksumFilePath("C:\\in\\README", "C:\\in\\"), "C:\\in\\README.sfv");
  EXPECT_EQ(ChecksumFilePath("C:\\in\\a.tar.gz", "C:\\in\\"), "C:\\in\\a.tar.sfv");
}

TEST(ChecksumFile, CommentsThenOneLinePerPartInCrLfLines) {
  // The part count in the first line comes from the number of CRCs passed. Each value is padded to
  // eight upper-case digits, as 0x0F becomes 0000000F.
  EXPECT_EQ(BuildChecksumFile(Movie(), {0x1A2B3C4Du, 0x0000000Fu, 0xFFFFFFFFu}),
            "; Parts of \"movie.avi\" split by Velkan: 3 parts, 2500 bytes, last written "
            "2025-03-01 14:22:06\r\n"
            "; Check them with any SFV tool; join them with the joiner package or copy /b\r\n"
            "movie.000 1A2B3C4D\r\n"
            "movie.001 0000000F\r\n"
            "movie.002 FFFFFFFF\r\n");
  TSfvOriginal undated = Movie();
  // With -1 for the date, the "last written" clause is left out and the line ends after the byte
  // count.
  undated.dosDate = -1;
  const std::string head = "; Parts of \"movie.avi\" split by Velkan: 1 parts, 2500 bytes\r\n";
  EXPECT_EQ(BuildChecksumFile(undated, {1}).substr(0, head.size()), head);
}

TEST(ChecksumFile, NamesBeyondAsciiMakeItUtf8WithAByteOrderMark) {
  TSfvOriginal greek = Movie();
  greek.name = "\xCE\xB1\xCE\xB2.txt";  // Greek alpha beta
  const std::string text = BuildChecksumFile(greek, {7});
  ASSERT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(text.find("\xCE\xB1\xCE\xB2.000 00000007\r\n"), std::string::npos);
  TSfvContent read;
  // The parser has to step over the byte order mark, or the first comment line would not be
  // recognised and the original's name would be lost.
  ASSERT_TRUE(ParseChecksumFile(text, read));
  ASSERT_EQ(read.entries.size(), 1u);
  EXPECT_EQ(read.entries[0].name, "\xCE\xB1\xCE\xB2.000");
  EXPECT_EQ(read.original.name, greek.name);
  EXPECT_EQ(BuildChecksumFile(Movie(), {7}).compare(0, 1, ";"), 0) << "ASCII: no mark";
}

TEST(ChecksumFile, ReadsWhatItWritesAndOtherToolsLists) {
  TSfvContent read;
  ASSERT_TRUE(ParseChecksumFile(BuildChecksumFile(Movie(), {0xDEADBEEFu, 2}), read));
  ASSERT_EQ(read.entries.size(), 2u);
  EXPECT_EQ(read.entries[0].name, "movie.000");
  EXPECT_EQ(read.entries[0].crc, 0xDEADBEEFu);
  EXPECT_EQ(read.entries[1].crc, 2u);
  EXPECT_EQ(read.original.name, "movie.avi");
  EXPECT_EQ(read.original.size, 2500);
  EXPECT_EQ(read.original.dosDate, kDate);

  // Another tool's list: LF line ends, lower-case digits, names with spaces, no description.
  ASSERT_TRUE(ParseChecksumFile("; made elsewhere\n\nmy file.7z.001 deadbeef\nmy file.7z.002 "
                                "00000001\n",
                                read));
  // Names may contain spaces, so the value has to be taken from the end of the line: "my
  // file.7z.001 deadbeef" splits at its last space.
  ASSERT_EQ(read.entries.size(), 2u);
  EXPECT_EQ(read.entries[0].name, "my file.7z.001");
  EXPECT_EQ(read.entries[0].crc, 0xDEADBEEFu);
  // The same object still held movie.avi from the call before, so an empty name shows that parsing
  // clears old results.
  EXPECT_TRUE(read.original.name.empty());

  const char* const notLists[] = {
      "",                                // no entry
      "; only a comment\r\n",            // no entry
      "movie.000 1A2B3C4\r\n",           // 7 digits
      "movie.000 1A2B3C4DE\r\n",         // 9 digits
      "movie.000 1A2B3C4G\r\n",          // not hexadecimal
      "movie.000\r\n",                   // no value
      "..\\movie.000 1A2B3C4D\r\n",      // not a bare name
      "C:movie.000 1A2B3C4D\r\n",        // a drive
      " 1A2B3C4D\r\n",                   // no name
  };
  for (const char* text : notLists) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseChecksumFile(text, read));
  }
}

// Being readable is not enough to be Velkan's own. The parser accepts lower-case digits and LF
// line ends, yet either one here makes the file foreign, and the answer is then an empty list of
// parts.
TEST(ChecksumFile, OwnOnlyWhenExactlyWhatVelkanWritesForThatName) {
  const std::string own = BuildChecksumFile(Movie(), {0xABCDEF01u, 2});
  TSfvOriginal said;
  EXPECT_EQ(OwnChecksumFileParts(own, "movie.avi", &said),
            (std::vector<std::string>{"movie.000", "movie.001"}));
  EXPECT_EQ(said.size, 2500);
  EXPECT_EQ(said.dosDate, kDate);
  EXPECT_EQ(OwnChecksumFileParts(own, "MOVIE.AVI", nullptr).size(), 2u) << "ASCII case aside";

  // Changes the first occurrence in a copy, leaving the original for the next case. The searched
  // text must be present: otherwise find gives npos and replace throws.
  auto replaced = [&own](const std::string& from, const std::string& to) {
    std::string t = own;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  // Each text departs from the written one in a single respect. Removing the movie.001 line, for
  // example, leaves a first line that still announces 2 parts. The first case keeps the text and
  // changes only the name asked about.
  const struct {
    const char* name;
    std::string text;
    std::string source;
  } notOwn[] = {
      {"another name", own, "movie.mkv"},
      {"a value in lower case", replaced("ABCDEF01", "abcdef01"), "movie.avi"},
      {"a part removed", replaced("movie.001 00000002\r\n", ""), "movie.avi"},
      {"a part renamed", replaced("movie.001", "movie.002"), "movie.avi"},
      {"a line added", own + "; note\r\n", "movie.avi"},
      {"LF line ends", replaced("\r\nmovie.000", "\nmovie.000"), "movie.avi"},
      {"no description", own.substr(own.find("movie.000")), "movie.avi"},
  };
  for (const auto& c : notOwn) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(OwnChecksumFileParts(c.text, c.source, nullptr).empty());
  }
}

}  // namespace
