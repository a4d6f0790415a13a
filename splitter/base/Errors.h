// Errors of the splitter: exceptions whose text is meant for the user, and for failed system
// calls the system's own message. Texts are UTF-8.
#pragma once

#include <windows.h>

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

// The system's message for an error code, without trailing line breaks or full stop; a code
// the system has no text for gives "System error, code <n>".
std::string SysErrorMessage(DWORD code);

// Throws EOSError(code, what + ". " + the system's message for code).
[[noreturn]] void RaiseOSError(DWORD code, const std::string& what);

// Throws EOSError for GetLastError(), as "<what>. <system message>".
[[noreturn]] void RaiseLastOSError(const std::string& what);
