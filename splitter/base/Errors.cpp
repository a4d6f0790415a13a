/*
 * Turns Windows error codes into UTF-8 text and throws them as EOSError.
 */
#include "splitter/base/Errors.h"

#include "splitter/base/Text.h"

std::string SysErrorMessage(DWORD code) {
  wchar_t* text = nullptr;
  // The system allocates the buffer and stores its address in text, hence the cast and the
  // LocalFree below.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string s = n && text ? Narrow(std::wstring(text, n)) : std::string();
  if (text) LocalFree(text);
  // "Access is denied.\r\n" becomes "Access is denied".
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '.'))
    s.pop_back();
  if (s.empty()) s = "System error, code " + std::to_string(code);
  return s;
}

void RaiseOSError(DWORD code, const std::string& what) {
  throw EOSError(code, what + ". " + SysErrorMessage(code));
}

void RaiseLastOSError(const std::string& what) { RaiseOSError(GetLastError(), what); }
