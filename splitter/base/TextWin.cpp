// The Windows side of the text conversions: WinPath, the full path, code pages.
#include <windows.h>


#include "splitter/base/Text.h"

std::wstring WinPath(const std::string& utf8path) {
  std::wstring path = Widen(utf8path);
  if (path.size() < kLongPathFrom) return path;
  if (path.compare(0, 4, L"\\\\?\\") == 0 || path.compare(0, 4, L"\\\\.\\") == 0) return path;
  // The \\?\ form is taken literally, so the path is made full and normal first.
  const std::wstring full = FullPathName(path);
  if (full.empty()) return path;  // the system refuses it; the caller reports that
  return LongPathForm(full);
}

std::wstring FullPathName(const std::wstring& path) {
  std::wstring full(path.size() + MAX_PATH, L'\0');
  // Too small a buffer gives the size needed; the current folder may change in between.
  for (int tries = 0; tries < 4; ++tries) {
    const DWORD n =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
    if (n == 0) break;
    if (n < full.size()) {
      full.resize(n);
      return full;
    }
    full.resize(n);
  }
  return std::wstring();
}

bool ToCodePage(const std::string& utf8, unsigned codePage, std::string& bytes) {
  if (utf8.find('\0') != std::string::npos) return false;
  if (utf8.empty()) {
    bytes.clear();
    return true;
  }
  const std::wstring wide = Widen(utf8);
  if (Narrow(wide) != utf8) return false;  // not UTF-8
  const int n = static_cast<int>(wide.size());
  // No "closest" characters: a character without a form there fails the conversion.
  BOOL usedDefault = FALSE;
  const int m = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), n, nullptr, 0,
                                    nullptr, &usedDefault);
  if (m <= 0 || usedDefault) return false;
  std::string out(m, '\0');
  WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), n, &out[0], m, nullptr,
                      &usedDefault);
  if (usedDefault) return false;
  // And back to the same text.
  std::wstring back(n, L'\0');
  if (MultiByteToWideChar(codePage, 0, out.data(), m, &back[0], n) != n || back != wide)
    return false;
  bytes = out;
  return true;
}
