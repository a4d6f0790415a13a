// The application title rule (pure; runs natively and under Wine).
#include <gtest/gtest.h>

#include <string>

#include "splitter/forms/AppTitle.h"

TEST(ApplicationTitle, FileNameCutAtTheFirstFullStopFirstLetterKeptRestLowerCase) {
  struct Case {
    const char* path;
    const char* title;
  };
  const Case cases[] = {
      {"C:\\Program Files\\Velkan\\VELKAN.EXE", "Velkan"},
      {"C:\\Tools\\Velkan.exe", "Velkan"},
      {"velkan.exe", "velkan"},        // the first letter is kept as it is, not raised
      {"C:\\a.b\\My.Tool.exe", "My"},  // a full stop in the folder does not count
      {"D:SPLIT2.EXE", "Split2"},      // drive-relative
      {"\\\\server\\share\\NOEXT", "Noext"},
      {"C:/mixed/Delims.exe", "Delims"},
      {"C:\\x\\.exe", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TitleFromExeName(c.path), c.title) << c.path;
}

TEST(ApplicationTitle, UsesTheGivenLowerCaseRule) {
  // The application passes the system's ANSI rule; here a stand-in that maps 0xC4 to 0xE4.
  auto lower = [](char ch) -> char {
    if (ch == '\xC4') return '\xE4';
    return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch;
  };
  EXPECT_EQ(TitleFromExeName("C:\\\xC4\xC4X.EXE", lower), "\xC4\xE4x");
}
