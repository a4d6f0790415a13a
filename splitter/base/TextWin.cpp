// WinPath: the Windows side of the text conversions.
#include <windows.h>

#include <vector>

#include "splitter/base/Text.h"

std::wstring WinPath(const std::string& utf8path) {
  std::wstring path = Widen(utf8path);
  if (path.size() < kLongPathFrom) return path;
  if (path.compare(0, 4, L"\\\\?\\") == 0 || path.compare(0, 4, L"\\\\.\\") == 0) return path;
  // The \\?\ form is taken literally, so the path is made full and normal first.
  std::vector<wchar_t> buffer(path.size() + MAX_PATH);
  DWORD n =
      GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  if (n >= buffer.size()) {
    buffer.resize(n + 1);
    n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  }
  if (n == 0 || n >= buffer.size()) return path;  // the system refuses it; the caller reports that
  return LongPathForm(std::wstring(buffer.data(), n));
}
