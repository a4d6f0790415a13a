// Message text built in a fixed buffer: the joiner has no C runtime and no heap strings.
// Freestanding, so the native tests check it under sanitizers. The joiner builds its texts in
// UTF-16 (wchar_t); the fixed parts of its messages are ASCII and stored as single bytes.
#pragma once

namespace orvik {

// Appends into a caller's buffer; always NUL-terminated; what does not fit is cut off.
template <typename Char>
class BasicTextBuffer {
 public:
  BasicTextBuffer(Char* buffer, unsigned capacity)
      : buffer_(buffer), capacity_(capacity), length_(0) {
    buffer_[0] = 0;
  }

  // Goes on after the text the buffer holds (zero-filled storage holds none).
  struct Continue {};
  BasicTextBuffer(Char* buffer, unsigned capacity, Continue)
      : buffer_(buffer), capacity_(capacity), length_(0) {
    while (buffer_[length_] != 0) ++length_;
  }

  BasicTextBuffer& Add(const Char* s, unsigned n) {
    for (unsigned i = 0; i < n && length_ + 1 < capacity_; ++i) buffer_[length_++] = s[i];
    buffer_[length_] = 0;
    return *this;
  }

  BasicTextBuffer& Add(const Char* s) {
    unsigned n = 0;
    while (s[n] != 0) ++n;
    return Add(s, n);
  }

  // ASCII text, one character per byte.
  BasicTextBuffer& AddAscii(const char* s) {
    for (; *s != '\0'; ++s) {
      Char c = (Char)*s;
      Add(&c, 1);
    }
    return *this;
  }

  // Decimal digits of v, by subtracting powers of ten: no 64-bit division, which the 32-bit
  // build would have to take from a support library.
  BasicTextBuffer& AddNumber(unsigned long long v) {
    bool started = false;
    for (int d = 19; d >= 0; --d) {
      unsigned long long power = 1;
      for (int k = 0; k < d; ++k) power *= 10;
      Char digit = '0';
      while (v >= power) {
        v -= power;
        ++digit;
      }
      started = started || digit != '0' || d == 0;
      if (started) Add(&digit, 1);
    }
    return *this;
  }

  const Char* Text() const { return buffer_; }
  unsigned Length() const { return length_; }

 private:
  Char* buffer_;
  unsigned capacity_;
  unsigned length_;
};

typedef BasicTextBuffer<char> TextBuffer;

}  // namespace orvik
