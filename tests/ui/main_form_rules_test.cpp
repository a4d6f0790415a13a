#include <gtest/gtest.h>

#include <string>

#include "splitter/ui/MainFormRules.h"

namespace {

TEST(ShortenPath, KeepsUpTo49AndCutsLongerTo22PlusTail23) {
  const std::string s49(49, 'a');
  EXPECT_EQ(ShortenPath(s49), s49);
  EXPECT_EQ(ShortenPath(""), "");

  // 80 characters: characters 1..22, " ... ", characters 58..80.
  std::string s80;
  for (int i = 0; i < 80; ++i) s80 += static_cast<char>('!' + i);
  const std::string shown = ShortenPath(s80);
  EXPECT_EQ(shown, s80.substr(0, 22) + " ... " + s80.substr(57));
  EXPECT_EQ(shown.size(), 50u);

  const std::string s50 = "C:\\" + std::string(47, 'x');
  EXPECT_EQ(ShortenPath(s50), s50.substr(0, 22) + " ... " + s50.substr(27));
}

TEST(SaveFolderFromChoice, SourceFolderGivesSameFolderTextOthersGetDelimiter) {
  struct Case {
    const char* returned;
    const char* source;
    std::string expected;
  } cases[] = {
      {"C:\\parts\\Select Directory", "C:\\data\\movie.avi", "C:\\parts\\"},
      {"C:\\data\\Select Directory", "C:\\data\\movie.avi", kSameFolderText},
      // Exact comparison, as the folder names are compared as typed.
      {"C:\\DATA\\Select Directory", "C:\\data\\movie.avi", "C:\\DATA\\"},
      {"C:\\Select Directory", "C:\\data\\movie.avi", "C:\\"},
      {"C:\\Select Directory", "C:\\movie.avi", kSameFolderText},
      {"D:\\x\\y\\Select Directory", "", "D:\\x\\y\\"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SaveFolderFromChoice(c.returned, c.source), c.expected) << c.returned;
  }
}

TEST(ProgressPosition, WholePercentOfBytesWritten) {
  struct Case {
    int64_t total, left;
    int expected;
  } cases[] = {
      {2500, 2500, 0},
      {2500, 1500, 40},
      {2500, 500, 80},
      {2500, 0, 100},
      {3, 2, 33},
      {3, 1, 66},
      {1000, 999, 0},
      {1000, 1, 99},
      // Large files: no overflow of the 64-bit product.
      {int64_t(1) << 62, int64_t(1) << 61, 50},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressPosition(c.total, c.left), c.expected) << c.total << " " << c.left;
  }
}

TEST(WelcomePanelShown, NewVersionWithoutDonationOnly) {
  EXPECT_TRUE(WelcomePanelShown("(v1.0.2.8)", "0.0.0.0", false));
  EXPECT_TRUE(WelcomePanelShown("(v1.0.2.8)", "(v1.0.2.7)", false));
  EXPECT_FALSE(WelcomePanelShown("(v1.0.2.8)", "(v1.0.2.8)", false));
  EXPECT_FALSE(WelcomePanelShown("(v1.0.2.8)", "0.0.0.0", true));
}

TEST(CustomSizeKeyFilter, DigitsBackspaceAnd12Only) {
  for (char c = '0'; c <= '9'; ++c) EXPECT_TRUE(CustomSizeKeyPasses(c)) << c;
  EXPECT_TRUE(CustomSizeKeyPasses(8));
  EXPECT_TRUE(CustomSizeKeyPasses(12));
  for (char c : std::string(".,-+ eE\t\r/:a")) EXPECT_FALSE(CustomSizeKeyPasses(c)) << int(c);
}

}  // namespace
