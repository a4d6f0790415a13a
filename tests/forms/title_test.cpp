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
      // The first character is kept whole, however many bytes it takes in UTF-8.
      {"C:\\\xC3\x84"
       "BC.exe",
       "\xC3\x84"
       "bc"},                                              // Ä
      {"C:\\\xF0\x9F\x98\x80X.exe", "\xF0\x9F\x98\x80x"},  // an emoji (a surrogate pair)
  };
  for (const Case& c : cases) EXPECT_EQ(TitleFromExeName(c.path), c.title) << c.path;
}

TEST(ApplicationTitle, UsesTheGivenLowerCaseRule) {
  // The application passes the system's rule; here a stand-in that maps Ä (C3 84) to ä (C3 A4) and
  // the ASCII letters. The first Ä is kept, the second lowered.
  auto lower = [](const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text.compare(i, 2, "\xC3\x84") == 0) {
        out += "\xC3\xA4";
        ++i;
      } else {
        const char ch = text[i];
        out += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch;
      }
    }
    return out;
  };
  EXPECT_EQ(TitleFromExeName("C:\\\xC3\x84\xC3\x84X.EXE", lower), "\xC3\x84\xC3\xA4x");
}
