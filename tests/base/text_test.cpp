#include "splitter/base/Text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// UTF-16 code units as a wide string (also where wchar_t is 32 bits wide).
std::wstring U16(std::initializer_list<unsigned> units) {
  std::wstring s;
  for (unsigned u : units) s += static_cast<wchar_t>(u);
  return s;
}

struct ValidCase {
  const char* what;
  std::string utf8;
  std::wstring utf16;
};

TEST(Text, ValidTextRoundTripsBothWays) {
  const ValidCase cases[] = {
      {"empty", "", U16({})},
      {"ASCII", "C:\\data\\movie.avi", L"C:\\data\\movie.avi"},
      {"embedded NUL", std::string("a\0b", 3), U16({'a', 0, 'b'})},
      {"accented Latin (2 bytes)", "\xC3\xA9t\xC3\xA9", U16({0xE9, 't', 0xE9})},
      {"Greek (2 bytes)", "\xCE\x95\xCE\xBB", U16({0x395, 0x3BB})},
      {"Chinese (3 bytes)", "\xE6\x96\x87\xE4\xBB\xB6", U16({0x6587, 0x4EF6})},
      {"emoji: a surrogate pair", "\xF0\x9F\x98\x80", U16({0xD83D, 0xDE00})},
      {"first and last of each length", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF",
       U16({0x7F, 0x80, 0x7FF, 0x800, 0xFFFF})},
      {"around the surrogates", "\xED\x9F\xBF\xEE\x80\x80", U16({0xD7FF, 0xE000})},
      {"first and last beyond the BMP", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
       U16({0xD800, 0xDC00, 0xDBFF, 0xDFFF})},
      {"mixed", "x\xF0\x9F\x98\x80y\xCE\xB1", U16({'x', 0xD83D, 0xDE00, 'y', 0x3B1})},
  };
  for (const ValidCase& c : cases) {
    EXPECT_EQ(c.utf16, Widen(c.utf8)) << c.what;
    EXPECT_EQ(c.utf8, Narrow(c.utf16)) << c.what;
  }
}

TEST(Text, InvalidUtf8BecomesOneReplacementPerMaximalBadPart) {
  const std::wstring R = U16({0xFFFD});
  const ValidCase cases[] = {
      {"stray continuation byte", "a\x80z", L"a" + R + L"z"},
      {"two stray continuation bytes", "\x80\xBF", R + R},
      {"lead byte that never starts UTF-8", "\xC0\xC1\xF5\xFF", R + R + R + R},
      {"overlong two-byte form of '/'", "\xC0\xAF", R + R},
      {"overlong three-byte form", "\xE0\x80\xAF", R + R + R},
      {"overlong four-byte form", "\xF0\x8F\xBF\xBF", R + R + R + R},
      {"encoded high surrogate", "\xED\xA0\x80", R + R + R},
      {"encoded low surrogate", "\xED\xBF\xBF", R + R + R},
      {"above U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
      {"cut short at the end", "ab\xE6\x96", L"ab" + R},
      {"cut short before ASCII", "\xF0\x9F\x98z", R + L"z"},
      {"cut short before a valid sequence", "\xE6\xCE\xB1", R + U16({0x3B1})},
      {"lone lead byte", "\xC3", R},
  };
  for (const ValidCase& c : cases) EXPECT_EQ(c.utf16, Widen(c.utf8)) << c.what;
}

TEST(Text, UnpairedSurrogatesBecomeReplacementCharacters) {
  const std::string R = "\xEF\xBF\xBD";
  const ValidCase cases[] = {
      {"lone high surrogate at the end", "a" + R, U16({'a', 0xD83D})},
      {"lone high surrogate before a letter", R + "a", U16({0xD83D, 'a'})},
      {"lone low surrogate", R + "a", U16({0xDE00, 'a'})},
      {"low before high", R + R, U16({0xDE00, 0xD83D})},
      {"two high surrogates, then a low one", R + "\xF0\x9F\x98\x80",
       U16({0xD83D, 0xD83D, 0xDE00})},
  };
  for (const ValidCase& c : cases) EXPECT_EQ(c.utf8, Narrow(c.utf16)) << c.what;
}

TEST(Text, NamesKeepAnUnpairedSurrogateRecognisablyAndOnlyThen) {
  // NarrowName writes a lone surrogate in its generalised form (ED A0..BF xx), which is not
  // UTF-8: IsUtf8 refuses it, where Narrow's U+FFFD would pass as another, valid name.
  struct Case {
    const char* what;
    std::wstring name;
    std::string narrowed;
    bool utf8;
  } cases[] = {
      {"lone high surrogate", U16({'a', 0xD800, 'b'}), "a\xED\xA0\x80" "b", false},
      {"lone low surrogate at the end", U16({'a', 0xDFFF}), "a\xED\xBF\xBF", false},
      {"low before high", U16({0xDE00, 0xD83D}), "\xED\xB8\x80\xED\xA0\xBD", false},
      {"a pair stays a pair", U16({0xD83D, 0xDE00}), "\xF0\x9F\x98\x80", true},
      {"a real U+FFFD is a valid name", U16({'a', 0xFFFD}), "a\xEF\xBF\xBD", true},
      {"Greek", U16({0x395, 'x'}), "\xCE\x95x", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NarrowName(c.name), c.narrowed) << c.what;
    EXPECT_EQ(IsUtf8(NarrowName(c.name)), c.utf8) << c.what;
    if (c.utf8) EXPECT_EQ(Widen(NarrowName(c.name)), c.name) << c.what;
  }
  EXPECT_FALSE(IsUtf8("\xC3")) << "a cut-off sequence";
  EXPECT_FALSE(IsUtf8("\xC0\xAF")) << "an overlong form";
  EXPECT_TRUE(IsUtf8(""));
}

TEST(Text, NarrowOfACharacterPointer) {
  EXPECT_EQ("", Narrow(static_cast<const wchar_t*>(nullptr)));
  EXPECT_EQ("\xCE\x95x", Narrow(U16({0x395, 'x'}).c_str()));
}

TEST(Text, LongPathForm) {
  const struct {
    std::wstring in, out;
  } cases[] = {
      {L"C:\\a\\b.txt", L"\\\\?\\C:\\a\\b.txt"},
      {L"c:/a/b", L"\\\\?\\c:/a/b"},  // GetFullPathNameW turns "/" into "\" before this
      {L"\\\\server\\share\\a.bin", L"\\\\?\\UNC\\server\\share\\a.bin"},
      {L"\\\\?\\C:\\a", L"\\\\?\\C:\\a"},
      {L"\\\\?\\UNC\\server\\share", L"\\\\?\\UNC\\server\\share"},
      {L"\\\\.\\COM1", L"\\\\.\\COM1"},
      {L"relative\\a.txt", L"relative\\a.txt"},
      {L"C:a.txt", L"C:a.txt"},
      {L"\\a.txt", L"\\a.txt"},
      {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, LongPathForm(c.in)) << Narrow(c.in);
}

}  // namespace
