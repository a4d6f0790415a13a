// Number texts: the "0.##" picture, the general number form, strict float and integer reading,
// the exact rounding to whole bytes and the part count.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "splitter/ui/ConvertError.h"
#include "splitter/ui/NumberFormat.h"

namespace {

// Tables of values with their expected texts pin down how numbers are written, read, rounded and
// trimmed. The writing tests go from a long double to text, the reading tests from text to a
// result flag and an output variable, and one round trip joins the two directions. The decimal
// separator is an argument throughout, so both point and comma are tried without touching the
// system locale. The reading tests preload the output with a value no row expects, which shows
// whether a failed call wrote to it.
struct FormatCase {
  // Extended precision keeps 9223372036854775807 exact; a double would round it up to
  // 9223372036854775808.
  long double value;
  char separator;
  const char* text;
};

// Trailing zeros and a bare separator are dropped, so 0.5 gives "0.5" and 512 gives "512". Large
// values stay in plain digits, unlike in FloatToStrGeneral, which changes to an exponent.
TEST(FormatSize, PictureWithTwoDecimalsAtMost) {
  const FormatCase cases[] = {
      {0, '.', "0"},
      {512, '.', "512"},
      {0.5L, '.', "0.5"},
      {0.5L, ',', "0,5"},
      {1.38L, '.', "1.38"},
      {2929.6875L, '.', "2929.69"},         // a 3,000,000-byte file in Kb
      {0.0001220703125L, '.', "0"},        // one 128 KiB step in Gb
      {0.125L, '.', "0.13"},               // an exact half rounds away from zero
      {0.375L, '.', "0.38"},
      {0.625L, ',', "0,63"},
      {0.0049999L, '.', "0"},
      {9.995L, '.', "9.99"},               // 9.995 is stored just below the half
      {99.999L, '.', "100"},               // carry through the integer digits
      {1.1L, ',', "1,1"},
      {9223372036854775807.0L, '.', "9223372036854775807"},
      {-0.001L, '.', "0"},                 // no "-0"
      {-1.5L, '.', "-1.5"},
  };
  for (const FormatCase& c : cases)
    EXPECT_EQ(FormatSize(c.value, c.separator), c.text) << static_cast<double>(c.value);
}

// Fifteen digits are counted from the first non-zero one, so 2/3 ends in a rounded 7. The exponent
// form starts at 1E15 on the large side and, on the small side, between 0.00001 and 0.000001.
TEST(FloatToStrGeneral, FifteenSignificantDigitsNoTrailingZeros) {
  const FormatCase cases[] = {
      {0, '.', "0"},
      {1.38L, '.', "1.38"},
      {1.38L, ',', "1,38"},
      {650, '.', "650"},
      {0.5L, '.', "0.5"},
      {131072, '.', "131072"},
      {0.0001220703125L, '.', "0.0001220703125"},
      {1.0L / 3, '.', "0.333333333333333"},
      {2.0L / 3, '.', "0.666666666666667"},
      {123456789012345.0L, '.', "123456789012345"},
      {1e15L, '.', "1E15"},
      {999999999999999.9L, '.', "1E15"},   // rounding to 15 digits carries into the exponent
      {1.5e20L, ',', "1,5E20"},
      {0.00001L, '.', "0.00001"},
      {0.000001L, '.', "1E-6"},
      {-2.25L, '.', "-2.25"},
  };
  for (const FormatCase& c : cases)
    EXPECT_EQ(FloatToStrGeneral(c.value, c.separator), c.text) << static_cast<double>(c.value);
}

// The texts are compared, not the values: 1/3 is cut to 0.333333333333333, which reads back as a
// slightly different number but must format to the same text.
TEST(FloatToStrGeneral, ReadsBackToTheSameFifteenDigits) {
  const long double values[] = {1.38L,  0.0001220703125L, 1.0L / 3,  1e15L,
                                1.5e20L, 7e-9L,            2929.6875L};
  for (char separator : {'.', ','}) {
    for (long double v : values) {
      std::string text = FloatToStrGeneral(v, separator);
      long double back = 0;
      // A fatal check, because after a failed read there is nothing useful in back to format.
      ASSERT_TRUE(TryStrToFloat(text, separator, &back)) << text;
      EXPECT_EQ(FloatToStrGeneral(back, separator), text);
    }
  }
}

TEST(TryStrToFloat, AcceptsDecimalNumbersWithTheGivenSeparatorOnly) {
  struct Case {
    const char* text;
    char separator;
    bool ok;
    // Looked at only in rows where ok is true; the 0 in failing rows is a filler.
    long double value;
  };
  const Case cases[] = {
      {"1.38", '.', true, 1.38L},
      {"1,38", ',', true, 1.38L},
      {"1,38", '.', false, 0},   // written under one separator, read under another
      {"1.38", ',', false, 0},
      {"  512 ", '.', true, 512},
      {"-2.5", '.', true, -2.5L},
      {"+7", '.', true, 7},
      {".5", '.', true, 0.5L},
      {"5.", '.', true, 5},
      {"1.5E3", '.', true, 1500},
      {"2e-2", '.', true, 0.02L},
      {"", '.', false, 0},
      {" ", '.', false, 0},
      {".", '.', false, 0},
      {"abc", '.', false, 0},
      {"12abc", '.', false, 0},
      {"1.2.3", '.', false, 0},
      {"1e", '.', false, 0},
      {"0x10", '.', false, 0},
      {"inf", '.', false, 0},
      {"nan", '.', false, 0},
      {"1e99999", '.', false, 0},   // beyond an extended float
  };
  for (const Case& c : cases) {
    // No row expects -12345, so finding it afterwards proves that the call left the output alone.
    long double value = -12345;
    EXPECT_EQ(TryStrToFloat(c.text, c.separator, &value), c.ok) << "'" << c.text << "'";
    if (c.ok) {
      // The comparison is exact: "1.38" must give the very value of the literal 1.38L, which a
      // detour through a narrower double would not.
      EXPECT_EQ(value, c.value) << c.text;
    } else {
      EXPECT_EQ(value, -12345) << "value changed on failure: " << c.text;
    }
  }
}

TEST(StrToFloat, ConversionErrorNamesTheText) {
  try {
    StrToFloat("abc", '.');
    // FAIL records the failure and returns from the test, so a call that does not throw cannot
    // pass unnoticed.
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'abc' is not a valid floating point value");
  }
  EXPECT_THROW(StrToFloat("", '.'), EConvertError);
}

// Only the characters are judged, not the size: thirty digits pass although no 64-bit integer
// holds them. Blanks around the digits are allowed, but text made only of blanks or control
// characters is not a number.
TEST(IsWholeNumber, DigitsOnly) {
  EXPECT_TRUE(IsWholeNumber("2000"));
  EXPECT_TRUE(IsWholeNumber(" 007 "));
  EXPECT_TRUE(IsWholeNumber("123456789012345678901234567890"));
  for (const char* text : {"", "  ", "1.5", "1,5", "-3", "+3", "1e3", "12a", "\x0c"})
    EXPECT_FALSE(IsWholeNumber(text)) << "'" << text << "'";
}

// Hexadecimal texts may fill all 32 bits, so $FFFFFFFF becomes -1, while decimal texts must fit
// the signed range and 2147483648 is refused. $100000000 needs a 33rd bit and fails too. A minus
// sign comes before the prefix, as in "-$10".
TEST(TryStrToInt, DecimalAndHexadecimalElseFalse) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  };
  const Case cases[] = {
      {"3", true, 3},
      {" 4 ", true, 4},
      {"-2", true, -2},
      {"$10", true, 16},
      {"0x1F", true, 31},
      {"0X1f", true, 31},
      {"-$10", true, -16},
      {"$FFFFFFFF", true, -1},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, std::numeric_limits<int32_t>::min()},
      {"2147483648", false, 0},
      {"$100000000", false, 0},
      {"", false, 0},
      {"abc", false, 0},
      {"3a", false, 0},
      {"1.5", false, 0},
      {"$", false, 0},
      {"0x", false, 0},
      {"$G", false, 0},
      {"--1", false, 0},
  };
  for (const Case& c : cases) {
    // As no row expects 77, one comparison covers both outcomes: the parsed number on success, the
    // untouched 77 on failure.
    int32_t value = 77;
    EXPECT_EQ(TryStrToInt(c.text, &value), c.ok) << "'" << c.text << "'";
    EXPECT_EQ(value, c.ok ? c.value : 77) << "'" << c.text << "'";
  }
}

// Halves go to the even neighbour, so 1.5 and 2.5 both give 2, whereas FormatSize rounds them away
// from zero. Values outside the 64-bit range stop at its ends: 9223372036854775808 is one too many
// and gives the maximum.
TEST(RoundToInt64, NearestWithTiesToEvenAndSaturation) {
  const int64_t max = std::numeric_limits<int64_t>::max();
  const int64_t min = std::numeric_limits<int64_t>::min();
  const struct {
    long double value;
    int64_t rounded;
  } cases[] = {
      {0, 0},          {0.49L, 0},        {0.5L, 0},     {1.5L, 2},     {2.5L, 2},
      {2.5000001L, 3}, {1447034.88L, 1447035},           {-0.5L, 0},    {-1.5L, -2},
      {-2.5L, -2},     {-0.75L, -1},
      // Ties above 2^53, exact only in extended precision (a double would lose the half).
      {1152921504606846976.5L, 1152921504606846976},
      {1152921504606846977.5L, 1152921504606846978},
      {9007199254740993.0L, 9007199254740993},
      {9223372036854775807.0L, max},
      {9223372036854775808.0L, max},
      {1e30L, max},    {-1e30L, min},
  };
  // The message narrows the value to double, so a large tie is printed without its half.
  for (const auto& c : cases)
    EXPECT_EQ(RoundToInt64(c.value), c.rounded) << static_cast<double>(c.value);
}

// Each argument packs two numbers, the high 16 bits first: (2 << 16) | 8 supplies the "2.8" of
// 1.0.2.8.
TEST(VersionTextOf, ThreeSpacesAndFourNumbers) {
  EXPECT_EQ(VersionTextOf((1u << 16) | 0, (2u << 16) | 8), "   (v1.0.2.8)");
  // A high word of 0xFFFF must come out as 65535, not -1, so the halves are taken as unsigned.
  EXPECT_EQ(VersionTextOf(0xFFFF0001u, 0x00020003u), "   (v65535.1.2.3)");
  EXPECT_EQ(Trim(VersionTextOf((1u << 16) | 0, (2u << 16) | 8)), "(v1.0.2.8)");
}

// A version resource as windres stores it: VS_VERSIONINFO, its fixed file info for 1.0.2.8, and
// a child block after it (whose contents the reader does not look at).
std::vector<unsigned char> VersionBlock() {
  std::vector<unsigned char> b;
  auto word = [&b](uint32_t v) { b.push_back(v & 0xFF), b.push_back(v >> 8 & 0xFF); };
  auto dword = [&word](uint32_t v) { word(v & 0xFFFF), word(v >> 16); };
  word(0), word(52), word(0);
  for (char c : std::string("VS_VERSION_INFO")) word(static_cast<unsigned char>(c));
  word(0), word(0);  // the key's NUL, the padding to 40
  dword(0xFEEF04BD), dword(0x00010000);
  dword(1u << 16), dword(2u << 16 | 8);  // file version 1.0.2.8
  dword(1u << 16), dword(2u << 16 | 8);  // product version
  for (int i = 0; i < 7; ++i) dword(0);
  for (int i = 0; i < 8; ++i) word(0x4141);  // the start of a child block
  b[0] = static_cast<unsigned char>(b.size());
  return b;
}

TEST(FixedFileVersionOf, ReadsTheFileVersionAndRefusesOtherBlocks) {
  struct Case {
    const char* what;
    size_t at;  // the byte changed (or the size cut to, with cut)
    unsigned char value;
    bool cut;
    bool read;
  };
  const std::vector<unsigned char> good = VersionBlock();
  const Case cases[] = {
      {"intact", 0, good[0], false, true},
      {"cut before the fixed info ends", 91, 0, true, false},
      {"longer than its resource", 0, static_cast<unsigned char>(good.size() + 1), false, false},
      {"shorter than its value", 0, 91, false, false},
      {"no fixed info", 2, 0, false, false},
      {"another key", 8, 'W', false, false},
      {"no signature", 40, 0xBE, false, false},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> block = good;
    if (c.cut)
      block.resize(c.at);
    else
      block[c.at] = c.value;
    uint32_t ms = 0, ls = 0;
    EXPECT_EQ(FixedFileVersionOf(block.data(), block.size(), &ms, &ls), c.read) << c.what;
    if (c.read) EXPECT_EQ(VersionTextOf(ms, ls), "   (v1.0.2.8)") << c.what;
  }
}

// Blanks between words stay; text with nothing else in it becomes empty.
TEST(Trim, BlanksAndControlCharactersAtBothEnds) {
  EXPECT_EQ(Trim("   (v1.0.2.8)"), "(v1.0.2.8)");
  EXPECT_EQ(Trim("\t a b \r\n"), "a b");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim(""), "");
}

}  // namespace
