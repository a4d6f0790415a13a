#include "splitter/forms/Errors.h"

namespace {
ExceptionHandler g_handler = nullptr;
}

std::string SysErrorMessage(DWORD code) {
  char buf[512];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, 0, buf, sizeof buf, nullptr);
  std::string s(buf, n);
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '.'))
    s.pop_back();
  if (s.empty()) s = "System error, code " + std::to_string(code);
  return s;
}

void RaiseLastOSError(const std::string& what) {
  DWORD code = GetLastError();
  throw EOSError(code, what + ". " + SysErrorMessage(code));
}

void SetExceptionHandler(ExceptionHandler handler) { g_handler = handler; }

void ShowException(std::exception_ptr e) {
  std::string text;
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    text = ex.what();
  } catch (...) {
    text = "Unknown error";
  }
  if (!text.empty() && text.back() != '.' && text.back() != '!') text += '.';
  if (g_handler) {
    g_handler(text);
  } else {
    MessageBoxA(GetActiveWindow(), text.c_str(), "Error", MB_OK | MB_ICONERROR);
  }
}
