#include "splitter/ui/NumberFormat.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "splitter/ui/ConvertError.h"

namespace {

// Space and every control character count as blank. The cast keeps bytes from 0x80 up from turning
// negative where char is signed, which would make them blank too.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// -1 means not a hexadecimal digit.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// printf of a long double into a string of any length.
std::string PrintLongDouble(const char* format, long double value) {
  char small[128];
  // snprintf returns the full length even when the text did not fit, so a second pass can use a
  // buffer of exactly that size plus the terminating zero. With 80 decimals, values of more than
  // 46 integer digits take that second pass.
  int n = std::snprintf(small, sizeof small, format, value);
  if (n < 0) return std::string();
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, n);
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(&big[0], big.size(), format, value);
  big.resize(static_cast<size_t>(n));
  return big;
}

// Adds one to the last digit of a string of decimal digits, carrying leftwards.
void IncrementDigits(std::string* digits) {
  for (size_t i = digits->size(); i-- > 0;) {
    if ((*digits)[i] == '9') {
      (*digits)[i] = '0';
    } else {
      ++(*digits)[i];
      return;
    }
  }
  // Reached when every digit was 9, so the string grows by one: "999" becomes "1000".
  digits->insert(digits->begin(), '1');
}

bool AllZeros(const std::string& digits) {
  return digits.find_first_not_of('0') == std::string::npos;
}

std::string NonFinite(long double value) {
  // NaN is tested first because it may carry a sign bit too, and its text shows no sign.
  if (std::isnan(value)) return "NAN";
  return std::signbit(value) ? "-INF" : "INF";
}

}  // namespace

std::string FormatSize(long double value, char separator) {
  if (!std::isfinite(value)) return NonFinite(value);
  bool negative = std::signbit(value);
  // 80 decimals hold every digit of an extended float >= 2^-8 exactly; smaller values round
  // to "0" whatever their later digits are.
  std::string fixed = PrintLongDouble("%.80Lf", std::fabs(value));
  size_t point = fixed.find('.');
  if (point == std::string::npos) return fixed;  // not reached: "%.80Lf" always has a point
  // Integer digits and two decimals are joined so that a carry can run across the point. 9.996
  // gives "999", the third decimal 6 raises it to "1000", and splitting off the last two digits
  // yields "10" and "00", shown as "10".
  std::string digits = fixed.substr(0, point) + fixed.substr(point + 1, 2);
  // Halves away from zero: the third decimal alone decides, since the digits are exact.
  if (fixed[point + 3] >= '5') IncrementDigits(&digits);
  std::string integer = digits.substr(0, digits.size() - 2);
  std::string decimals = digits.substr(digits.size() - 2);
  while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
  std::string text = integer;
  if (!decimals.empty()) text += separator + decimals;
  // The sign is decided after rounding: -0.001 has become "0" by now and stays unsigned, while
  // -0.25 keeps its minus.
  if (negative && !(AllZeros(integer) && decimals.empty())) text.insert(text.begin(), '-');
  return text;
}

// The digits and the exponent are taken from the rounded text, not from the value, so the choice
// of notation fits what is shown: 999999999999999.9 rounds up to 1.00000000000000e+15 and comes
// out as "1E15".
std::string FloatToStrGeneral(long double value, char separator) {
  if (!std::isfinite(value)) return NonFinite(value);
  if (value == 0) return "0";
  // d.dddddddddddddde[+-]x: 15 significant digits, rounded to nearest.
  std::string sci = PrintLongDouble("%.14Le", std::fabs(value));
  size_t e = sci.find('e');
  std::string digits = sci.substr(0, 1) + sci.substr(2, e - 2);
  int exponent = std::atoi(sci.c_str() + e + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string text = std::signbit(value) ? "-" : "";
  if (exponent >= -5 && exponent < 15) {
    if (exponent >= 0) {
      // For 1234.5 the digits are "12345" and the exponent 3, so four digits go before the
      // separator. For 1200 the trimmed "12" is padded back with two zeros.
      size_t integerDigits = static_cast<size_t>(exponent) + 1;
      if (digits.size() <= integerDigits) {
        text += digits + std::string(integerDigits - digits.size(), '0');
      } else {
        text += digits.substr(0, integerDigits) + separator + digits.substr(integerDigits);
      }
    } else {
      // 0.00002 has exponent -5, which puts four zeros between the separator and the digit 2.
      text += std::string("0") + separator + std::string(-exponent - 1, '0') + digits;
    }
  } else {
    text += digits.substr(0, 1);
    if (digits.size() > 1) text += separator + digits.substr(1);
    text += "E" + std::to_string(exponent);
  }
  return text;
}

bool TryStrToFloat(const std::string& text, char separator, long double* value) {
  size_t i = 0, n = text.size();
  while (i < n && IsBlank(text[i])) ++i;
  while (n > i && IsBlank(text[n - 1])) --n;
  // Rebuilt in the C library's own form, so that strtold does the correctly rounded conversion.
  std::string plain;
  if (i < n && (text[i] == '+' || text[i] == '-')) plain += text[i++];
  size_t mantissaDigits = 0;
  while (i < n && IsDigit(text[i])) plain += text[i++], ++mantissaDigits;
  if (i < n && text[i] == separator) {
    ++i;
    // strtold expects the decimal point of the current C locale, which may differ from the
    // caller's separator.
    plain += std::localeconv()->decimal_point[0];
    while (i < n && IsDigit(text[i])) plain += text[i++], ++mantissaDigits;
  }
  // Digits on either side of the separator are enough, so ".5" and "5." pass, but a lone sign or
  // separator does not.
  if (mantissaDigits == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    plain += text[i++];
    if (i < n && (text[i] == '+' || text[i] == '-')) plain += text[i++];
    size_t exponentDigits = 0;
    while (i < n && IsDigit(text[i])) plain += text[i++], ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  // Anything left over, such as a second separator or an inner blank, rejects the text.
  if (i != n) return false;
  errno = 0;
  char* end = nullptr;
  long double result = std::strtold(plain.c_str(), &end);
  if (end != plain.c_str() + plain.size() || std::isinf(result)) return false;
  *value = result;
  return true;
}

long double StrToFloat(const std::string& text, char separator) {
  long double value = 0;
  if (!TryStrToFloat(text, separator, &value))
    throw EConvertError("'" + text + "' is not a valid floating point value");
  return value;
}

bool ReadPlainDecimal(const std::string& text, char separator, long double* value) {
  size_t i = 0, n = text.size();
  while (i < n && IsBlank(text[i])) ++i;
  while (n > i && IsBlank(text[n - 1])) --n;
  std::string digits;  // the number with "." as its separator, for the strict reader
  bool separatorSeen = false, digitSeen = false;
  for (; i < n; ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      digits += c;
      digitSeen = true;
    } else if ((c == '.' || c == separator) && !separatorSeen) {
      digits += '.';
      separatorSeen = true;
    } else {
      return false;
    }
  }
  return digitSeen && TryStrToFloat(digits, '.', value);
}

// A sign is refused and no range is checked, so a text that passes can still be too large for
// TryStrToInt.
bool IsWholeNumber(const std::string& text) {
  size_t i = 0, n = text.size();
  while (i < n && IsBlank(text[i])) ++i;
  while (n > i && IsBlank(text[n - 1])) --n;
  if (i == n) return false;
  for (; i < n; ++i)
    if (!IsDigit(text[i])) return false;
  return true;
}

bool TryStrToInt(const std::string& text, int32_t* value) {
  size_t i = 0, n = text.size();
  while (i < n && IsBlank(text[i])) ++i;
  while (n > i && IsBlank(text[n - 1])) --n;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool hex = false;
  if (i < n && text[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i == n) return false;
  uint64_t magnitude = 0;
  // The negative decimal limit is one higher, so that "-2147483648" is accepted.
  const uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
  for (; i < n; ++i) {
    int d = hex ? HexValue(text[i]) : (IsDigit(text[i]) ? text[i] - '0' : -1);
    if (d < 0) return false;
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(d);
    // Checking after each digit keeps magnitude within 32 bits before the next step, so the 64-bit
    // product cannot overflow however long the text is.
    if (magnitude > limit) return false;
  }
  // A hexadecimal value is a 32-bit pattern ($FFFFFFFF is -1); the sign then negates it.
  uint32_t bits = static_cast<uint32_t>(magnitude);
  // Unsigned negation wraps without undefined behaviour: 2147483648 maps to itself, the bit
  // pattern of the lowest int32.
  if (negative) bits = 0u - bits;
  *value = static_cast<int32_t>(bits);
  return true;
}

// Limits are tested before the cast, since converting an out-of-range float to an integer is
// undefined. NaN gives 0.
int64_t RoundToInt64(long double value) {
  if (std::isnan(value)) return 0;
  const long double two63 = 9223372036854775808.0L;
  if (value >= two63) return std::numeric_limits<int64_t>::max();
  if (value < -two63) return std::numeric_limits<int64_t>::min();
  long double whole = std::floor(value);
  long double fraction = value - whole;  // exact: a float's fraction is representable
  // A tie moves up only from an odd floor: 2.5 stays 2, 3.5 becomes 4, and -2.5 with floor -3
  // becomes -2.
  if (fraction > 0.5L || (fraction == 0.5L && std::fmod(whole, 2.0L) != 0)) whole += 1;
  // Rounding up can itself reach 2^63, as with 2^63 - 0.5 where long double can hold it.
  if (whole >= two63) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(whole);
}

std::string VersionTextOf(uint32_t versionMS, uint32_t versionLS) {
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, "%d.%d.%d.%d", static_cast<int>(versionMS >> 16),
                static_cast<int>(versionMS & 0xFFFF), static_cast<int>(versionLS >> 16),
                static_cast<int>(versionLS & 0xFFFF));
  return std::string("   (v") + numbers + ")";
}

bool FixedFileVersionOf(const unsigned char* block, size_t size, uint32_t* versionMS,
                        uint32_t* versionLS) {
  auto word = [block](size_t at) { return static_cast<uint32_t>(block[at] | block[at + 1] << 8); };
  auto dword = [&word](size_t at) { return word(at) | word(at + 2) << 16; };
  // wLength, wValueLength, wType, the key L"VS_VERSION_INFO" with its NUL, padding to a 4-byte
  // boundary, then the value: VS_FIXEDFILEINFO (52 bytes), which starts with its signature.
  const char kKey[] = "VS_VERSION_INFO";
  const size_t kValue = 40, kFixedInfoSize = 52;
  if (size < kValue + kFixedInfoSize) return false;
  if (word(0) < kValue + kFixedInfoSize || word(0) > size || word(2) < kFixedInfoSize) return false;
  for (size_t i = 0; i < sizeof kKey; ++i) {
    if (word(6 + 2 * i) != static_cast<unsigned char>(kKey[i])) return false;
  }
  if (dword(kValue) != 0xFEEF04BDu) return false;
  *versionMS = dword(kValue + 8);
  *versionLS = dword(kValue + 12);
  return true;
}

std::string Trim(const std::string& text) {
  size_t i = 0, n = text.size();
  while (i < n && IsBlank(text[i])) ++i;
  while (n > i && IsBlank(text[n - 1])) --n;
  // For a text of blanks alone i has reached n, and the result is empty.
  return text.substr(i, n - i);
}
