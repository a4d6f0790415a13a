// The one place that shows an escaping exception to the user (the application's standard error
// box). The error classes themselves are the base library's.
#pragma once

#include <exception>
#include <string>

#include "splitter/base/Errors.h"

// Shows an exception in the application's standard error box (through the dialog seam when
// the application has one). Never throws.
void ShowException(std::exception_ptr e);

// Replaces how ShowException presents errors (the application object and tests set it).
using ExceptionHandler = void (*)(const std::string& text);
void SetExceptionHandler(ExceptionHandler handler);
