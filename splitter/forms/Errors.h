// Errors of the splitter: exceptions carrying the system's message, and the one place that
// shows an escaping exception to the user (the application's standard error box).
#pragma once

#include <windows.h>

#include <exception>
#include <stdexcept>
#include <string>

// An error with a text meant for the user (system errors, stream errors, conversion errors).
class EVelkanError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failed system call: the text is the system's own message for the code, plus context.
class EOSError : public EVelkanError {
 public:
  EOSError(DWORD code, const std::string& text) : EVelkanError(text), code_(code) {}
  DWORD Code() const { return code_; }

 private:
  DWORD code_;
};

// The system's message for an error code, without trailing line breaks or full stop.
std::string SysErrorMessage(DWORD code);

// Throws EOSError for GetLastError(), as "<what>. <system message>".
[[noreturn]] void RaiseLastOSError(const std::string& what);

// Shows an exception in the application's standard error box (through the dialog seam when
// the application has one). Never throws.
void ShowException(std::exception_ptr e);

// Replaces how ShowException presents errors (the application object and tests set it).
using ExceptionHandler = void (*)(const std::string& text);
void SetExceptionHandler(ExceptionHandler handler);
