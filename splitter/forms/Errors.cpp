/*
 * Turns an escaping exception into one line of text and gives it to the installed handler, or to a
 * plain message box when there is none.
 */
#include "splitter/forms/Errors.h"

#include "splitter/base/Text.h"

namespace {
ExceptionHandler g_handler = nullptr;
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
  // "Disk full" gains a full stop; an empty text stays empty.
  if (!text.empty() && text.back() != '.' && text.back() != '!') text += '.';
  if (g_handler) {
    g_handler(text);
  } else {
    MessageBoxW(GetActiveWindow(), Widen(text).c_str(), L"Error", MB_OK | MB_ICONERROR);
  }
}
