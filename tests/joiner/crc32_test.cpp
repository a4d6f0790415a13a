// CRC-32 (common/crc32.h): known check values, and the folding method against the table method
// over every short length and alignment and over a large buffer. Native, under sanitizers, and
// in the Windows build.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "crc32.h"
#include "tests/common/random_bytes.h"
#include "tests/common/tables.h"

namespace {

using testcommon::Crc;

// One bit at a time, straight from the definition: the reference for the table method.
uint32_t BitwiseCrc(const std::string& bytes) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

struct KnownValue {
  std::string bytes;
  uint32_t crc;
};

TEST(Crc32, KnownCheckValues) {
  const KnownValue cases[] = {
      {"", 0x00000000u},
      {"123456789", 0xCBF43926u},
      {"a", 0xE8B7BE43u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
      {std::string(32, '\0'), 0x190A55ADu},
      {std::string(32, '\xFF'), 0xFF6CAB0Bu},
  };
  for (const KnownValue& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(Crc().UpdateTable(0, c.bytes.data(), c.bytes.size()), c.crc);
    EXPECT_EQ(Crc().Update(0, c.bytes.data(), c.bytes.size()), c.crc);
    EXPECT_EQ(BitwiseCrc(c.bytes), c.crc);
  }
}

TEST(Crc32, TableMethodMatchesTheDefinitionAndContinuesAcrossPieces) {
  const std::string bytes = RandomBytes(1000, 3);
  for (size_t length : {1u, 7u, 8u, 9u, 63u, 64u, 65u, 1000u}) {
    SCOPED_TRACE(length);
    const std::string s = bytes.substr(0, length);
    EXPECT_EQ(Crc().UpdateTable(0, s.data(), s.size()), BitwiseCrc(s));
    for (size_t cut : {size_t(0), length / 3, length - 1, length}) {
      uint32_t crc = Crc().Update(0, s.data(), cut);
      EXPECT_EQ(Crc().Update(crc, s.data() + cut, length - cut), BitwiseCrc(s)) << "cut " << cut;
    }
  }
}

#if CRC32_HAVE_CLMUL
TEST(Crc32, FoldingMethodEqualsTableMethodForEveryLengthAndAlignment) {
  if (!Crc().HasClmul()) GTEST_SKIP() << "this processor has no carry-less multiplication";
  const std::string bytes = RandomBytes(300 + 16, 11);
  for (size_t align = 0; align < 16; ++align) {
    for (size_t length = 0; length <= 300; ++length) {
      const char* p = bytes.data() + align;
      ASSERT_EQ(Crc().UpdateClmul(0, p, length), Crc().UpdateTable(0, p, length))
          << "length " << length << " at alignment " << align;
      // A running value that is not the start value must be carried into the fold too.
      ASSERT_EQ(Crc().UpdateClmul(0x12345678u, p, length),
                Crc().UpdateTable(0x12345678u, p, length))
          << "length " << length << " at alignment " << align << ", continued";
    }
  }
}

TEST(Crc32, FoldingMethodEqualsTableMethodOnALargeBuffer) {
  if (!Crc().HasClmul()) GTEST_SKIP() << "this processor has no carry-less multiplication";
  const std::string bytes = RandomBytes((8 << 20) + 13, 12);
  const uint32_t table = Crc().UpdateTable(0, bytes.data(), bytes.size());
  EXPECT_EQ(Crc().UpdateClmul(0, bytes.data(), bytes.size()), table);
  // In copy-sized pieces, as the programs feed it.
  uint32_t crc = 0;
  for (size_t at = 0; at < bytes.size(); at += 61440) {
    size_t n = bytes.size() - at < 61440 ? bytes.size() - at : 61440;
    crc = Crc().UpdateClmul(crc, bytes.data() + at, n);
  }
  EXPECT_EQ(crc, table);
}
#endif

}  // namespace
