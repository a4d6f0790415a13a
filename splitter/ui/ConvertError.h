// The error raised when a text cannot be read as a number (a custom part size, a stored size,
// the part-size box at close). Pure: no Windows headers, so the size model builds natively.
// The window lets it escape to the application's standard error box.
#pragma once

#include <stdexcept>
#include <string>

class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
