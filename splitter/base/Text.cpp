#include "splitter/base/Text.h"

#include <cstdint>

namespace {

const uint32_t kReplacement = 0xFFFD;

void AppendUtf16(std::wstring& out, uint32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<wchar_t>(cp);
  } else {
    // Leaves 20 bits, ten for each surrogate: U+1F600 gives 0xF600, hence D83D and DE00.
    cp -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (cp >> 10));
    out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
  }
}

// Does not check cp: a surrogate takes the three-byte form, which NarrowName depends on.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsSlash(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

std::wstring Widen(const std::string& utf8) {
  std::wstring out;
  // Always enough, as no sequence gives more units than it has bytes (four bytes give two).
  out.reserve(utf8.size());
  const size_t n = utf8.size();
  size_t i = 0;
  while (i < n) {
    const uint8_t b = static_cast<uint8_t>(utf8[i]);
    if (b < 0x80) {
      out += static_cast<wchar_t>(b);
      ++i;
      continue;
    }
    // Length of the sequence and the range allowed for its second byte (which excludes
    // overlong forms, encoded surrogates and values above U+10FFFF); later bytes are 80..BF.
    int length;
    uint8_t low = 0x80, high = 0xBF;
    uint32_t cp;
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      cp = b & 0x0F;
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      cp = b & 0x07;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    } else {
      out += static_cast<wchar_t>(kReplacement);  // a continuation byte or an invalid lead
      ++i;
      continue;
    }
    int k = 1;
    for (; k < length && i + k < n; ++k) {
      const uint8_t c = static_cast<uint8_t>(utf8[i + k]);
      if (c < low || c > high) break;
      cp = (cp << 6) | (c & 0x3F);
      // The tightened range holds for the second byte only.
      low = 0x80;
      high = 0xBF;
    }
    if (k == length) {
      AppendUtf16(out, cp);
    } else {
      out += static_cast<wchar_t>(kReplacement);  // one for the valid start that was cut short
    }
    // k counts the accepted bytes and is at least 1, so the loop always advances. The byte that
    // broke a sequence is read again as a possible lead: E2 82 41 gives one U+FFFD, then "A".
    i += k;
  }
  return out;
}

namespace {

std::string NarrowWith(const std::wstring& utf16, bool keepLoneSurrogates) {
  std::string out;
  out.reserve(utf16.size());
  const size_t n = utf16.size();
  for (size_t i = 0; i < n; ++i) {
    uint32_t u = static_cast<uint32_t>(utf16[i]);
    // A high surrogate at the end, or with no low one after it, falls through as a lone one.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
      const uint32_t next = static_cast<uint32_t>(utf16[i + 1]);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00));
        ++i;
        continue;
      }
    }
    if ((u >= 0xD800 && u <= 0xDFFF && !keepLoneSurrogates) || u > 0x10FFFF) u = kReplacement;
    AppendUtf8(out, u);  // a lone surrogate kept: ED A0..BF xx, which UTF-8 excludes
  }
  return out;
}

}  // namespace

std::string Narrow(const std::wstring& utf16) { return NarrowWith(utf16, false); }

std::string NarrowName(const std::wstring& utf16) { return NarrowWith(utf16, true); }

// Malformed bytes come back from the round trip as EF BF BD and so differ from the input, while a
// U+FFFD properly encoded in the text survives and passes. Empty text passes too.
bool IsUtf8(const std::string& text) {
  const std::wstring wide = Widen(text);
  return NarrowWith(wide, false) == text;
}

std::string Narrow(const wchar_t* utf16) {
  return utf16 ? Narrow(std::wstring(utf16)) : std::string();
}

// "\\server\share\a" becomes "\\?\UNC\server\share\a", its two leading slashes dropped. Relative
// paths, "C:a" among them, come back unchanged, since the prefix is only valid before a full path.
std::wstring LongPathForm(const std::wstring& path) {
  if (path.size() >= 4 && IsSlash(path[0]) && IsSlash(path[1]) &&
      (path[2] == L'?' || path[2] == L'.') && IsSlash(path[3]))
    return path;  // already \\?\ or a device path
  if (path.size() >= 3 && path[1] == L':' && IsSlash(path[2])) return L"\\\\?\\" + path;
  if (path.size() >= 3 && IsSlash(path[0]) && IsSlash(path[1]) && !IsSlash(path[2]))
    return L"\\\\?\\UNC\\" + path.substr(2);
  return path;
}
