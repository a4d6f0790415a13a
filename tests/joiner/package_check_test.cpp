// The joiner's reading rules for its own package: where the part list lies, and which lists are
// refused. Pure code, run natively under sanitizers and in the Windows build.
#include <gtest/gtest.h>

#include <string>

#include "joiner/Package.h"
#include "joiner/Text.h"

namespace {

using orvik::ListCheck;

struct LocateCase {
  const char* what;
  long long fileSize;
  int listOffset;
  ListCheck expected;
  unsigned listLength;  // when expected is kListOk
};

TEST(JoinerPackage, LocateListAcceptsOnlyAListBetweenStubAndTrailer) {
  const LocateCase cases[] = {
      {"stub 1000, list 40", 1000 + 40 + 12, 1000, orvik::kListOk, 40},
      {"shortest list a|b|", 1000 + 4 + 12, 1000, orvik::kListOk, 4},
      {"list of 3 bytes", 1000 + 3 + 12, 1000, orvik::kNoList, 0},
      {"offset at the trailer", 1000 + 12, 1000, orvik::kNoList, 0},
      {"offset inside the trailer", 1000 + 12, 1004, orvik::kNoList, 0},
      {"offset past the end", 1052, 5000, orvik::kNoList, 0},
      {"offset zero (stub alone ends in zero padding)", 1052, 0, orvik::kNoList, 0},
      {"negative offset", 1052, -40, orvik::kNoList, 0},
      {"file shorter than a trailer", 8, 1, orvik::kNoList, 0},
      {"empty file", 0, 1, orvik::kNoList, 0},
      {"list over 2 GiB", 100 + 0x80000000LL + 12, 100, orvik::kNoList, 0},
      {"large file, list at its end", 0x100000000LL + 40 + 12, 0x7FFFFFFF, orvik::kNoList, 0},
  };
  for (const LocateCase& c : cases) {
    SCOPED_TRACE(c.what);
    unsigned length = 12345;
    EXPECT_EQ(orvik::LocateList(c.fileSize, c.listOffset, &length), c.expected);
    if (c.expected == orvik::kListOk) {
      EXPECT_EQ(length, c.listLength);
    }
  }
}

struct ListCase {
  std::string list;
  ListCheck expected;
  unsigned names;       // when expected is kListOk
  std::string badName;  // when expected is kBadName
};

TEST(JoinerPackage, CheckListRefusesDamagedListsAndNamesOutsideTheFolder) {
  const ListCase cases[] = {
      {"movie.avi|movie.000|movie.001|movie.002|", orvik::kListOk, 4, ""},
      {"x.000|x.000|x.001|x.002|", orvik::kListOk, 4, ""},
      {"a|b|", orvik::kListOk, 2, ""},
      {"name with spaces.txt|name with spaces.000|%odd%.001|", orvik::kListOk, 3, ""},
      {"...|..a|", orvik::kListOk, 2, ""},
      {"movie.avi|movie.000|movie.001", orvik::kListUnterminated, 0, ""},
      {std::string("movie.avi|movie.000|\0\0\0\0", 24), orvik::kListUnterminated, 0, ""},
      {"movie.avi|", orvik::kTooFewNames, 0, ""},
      {"|", orvik::kBadName, 0, ""},
      {"movie.avi||", orvik::kBadName, 0, ""},
      {"..\\evil.exe|movie.000|", orvik::kBadName, 0, "..\\evil.exe"},
      {"movie.avi|..\\movie.000|", orvik::kBadName, 0, "..\\movie.000"},
      {"movie.avi|sub/movie.000|", orvik::kBadName, 0, "sub/movie.000"},
      {"C:movie.avi|movie.000|", orvik::kBadName, 0, "C:movie.avi"},
      {"\\\\server\\share\\f|movie.000|", orvik::kBadName, 0, "\\\\server\\share\\f"},
      {"..|movie.000|", orvik::kBadName, 0, ".."},
      {".|movie.000|", orvik::kBadName, 0, "."},
      {std::string("movie.avi|movie.000\0..\\x|", 25), orvik::kBadName, 0,
       std::string("movie.000\0..\\x", 14)},
      {"movie.avi|movie\t.000|", orvik::kBadName, 0, "movie\t.000"},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.list);
    unsigned names = 0, badStart = 0, badLength = 0;
    ListCheck got = orvik::CheckList(c.list.data(), (unsigned)c.list.size(), &names, &badStart,
                                     &badLength);
    EXPECT_EQ(got, c.expected);
    if (c.expected == orvik::kListOk) {
      EXPECT_EQ(names, c.names);
    }
    if (c.expected == orvik::kBadName && !c.badName.empty()) {
      EXPECT_EQ(c.list.substr(badStart, badLength), c.badName);
    }
  }
}

TEST(JoinerText, BuildsMessagesAndCutsWhatDoesNotFit) {
  char buffer[64];
  orvik::TextBuffer text(buffer, sizeof buffer);
  text.Add("needed ").AddNumber(0).Add(" ").AddNumber(18446744073709551615ULL).Add(" ");
  text.Add("abcdef", 3).AddNumber(1099511627776ULL);
  EXPECT_STREQ(text.Text(), "needed 0 18446744073709551615 abc1099511627776");

  char small[8];
  orvik::TextBuffer cut(small, sizeof small);
  cut.Add("0123456789").AddNumber(42);
  EXPECT_STREQ(cut.Text(), "0123456");
  EXPECT_EQ(cut.Length(), 7u);
}

}  // namespace
