// Reproducible pseudo-random file contents for tests (xorshift): the same seed gives the same
// bytes, different seeds give different ones, and no pattern repeats at part boundaries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline std::string RandomBytes(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    bytes[i] = static_cast<char>(x >> 24);
  }
  return bytes;
}
