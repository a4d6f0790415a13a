// The split's CRC-32 (four folding lanes) against the table method of common/crc32.h, which the
// joiner's checks agree with.
#include <gtest/gtest.h>

#include <string>

#include "splitter/engine/Reassembler.h"
#include "tests/common/random_bytes.h"

namespace {

TEST(SplitCrc, KnownCheckValues) {
  EXPECT_EQ(0xCBF43926u, Crc32Update(0, "123456789", 9));
  EXPECT_EQ(0u, Crc32Update(0, "", 0));
  const std::string zeros(4096, '\0');
  EXPECT_EQ(Crc32UpdateTable(0, zeros.data(), zeros.size()),
            Crc32Update(0, zeros.data(), zeros.size()));
}

TEST(SplitCrc, EqualsTheTableMethodForEveryLengthAndAlignment) {
  const std::string data = RandomBytes(1000 + 16, 91);
  for (size_t align = 0; align < 16; ++align)
    for (size_t length = 0; length <= 1000; ++length)
      ASSERT_EQ(Crc32UpdateTable(0x12345678u, data.data() + align, length),
                Crc32Update(0x12345678u, data.data() + align, length))
          << "length " << length << " at alignment " << align;
}

TEST(SplitCrc, ContinuesAcrossPiecesAndOverALargeBuffer) {
  const std::string data = RandomBytes(8 << 20, 92);
  const uint32_t whole = Crc32UpdateTable(0, data.data(), data.size());
  EXPECT_EQ(whole, Crc32Update(0, data.data(), data.size()));
  // In the pieces the split job sees (61,440-byte buffers), and at odd cuts.
  for (size_t piece : {size_t{61440}, size_t{4097}, size_t{63}}) {
    uint32_t crc = 0;
    for (size_t at = 0; at < data.size(); at += piece)
      crc = Crc32Update(crc, data.data() + at, data.size() - at < piece ? data.size() - at : piece);
    EXPECT_EQ(whole, crc) << "pieces of " << piece;
  }
}

}  // namespace
