// Message text built in a fixed buffer: the joiner has no C runtime and no heap strings.
// Freestanding, so the native tests check it under sanitizers.
#pragma once

namespace orvik {

// Appends into a caller's buffer; always NUL-terminated; what does not fit is cut off.
class TextBuffer {
 public:
  TextBuffer(char* buffer, unsigned capacity) : buffer_(buffer), capacity_(capacity), length_(0) {
    buffer_[0] = '\0';
  }

  TextBuffer& Add(const char* s, unsigned n) {
    for (unsigned i = 0; i < n && length_ + 1 < capacity_; ++i) buffer_[length_++] = s[i];
    buffer_[length_] = '\0';
    return *this;
  }

  TextBuffer& Add(const char* s) {
    unsigned n = 0;
    while (s[n] != '\0') ++n;
    return Add(s, n);
  }

  // Decimal digits of v, by subtracting powers of ten: no 64-bit division, which the 32-bit
  // build would have to take from a support library.
  TextBuffer& AddNumber(unsigned long long v) {
    unsigned long long powers[20];  // 1, 10, ... up to the highest power not above v
    unsigned n = 0;
    unsigned long long power = 1;
    for (;;) {
      powers[n++] = power;
      if (n == 20 || power * 10 > v) break;
      power *= 10;
    }
    while (n > 0) {
      power = powers[--n];
      char digit = '0';
      while (v >= power) {
        v -= power;
        ++digit;
      }
      Add(&digit, 1);
    }
    return *this;
  }

  const char* Text() const { return buffer_; }
  unsigned Length() const { return length_; }

 private:
  char* buffer_;
  unsigned capacity_;
  unsigned length_;
};

}  // namespace orvik
