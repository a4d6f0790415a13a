/*
 * Checks the package trailer's 12 bytes: three little-endian 32-bit fields, written by
 * EncodeTrailer and read back by DecodeTrailer.
 */
#include <gtest/gtest.h>

#include "package_format.h"

namespace {

TEST(PackageFormat, TrailerIsLittleEndianDateAttributesOffset) {
  pkg::Trailer t{0x12345678, 0xA1B2C3D4u, 4096};
  pkg::u8 b[pkg::kTrailerSize];
  pkg::EncodeTrailer(t, b);
  // 4096 is 0x1000, so the offset is stored as 00 10 00 00.
  const pkg::u8 expected[] = {0x78, 0x56, 0x34, 0x12, 0xD4, 0xC3, 0xB2, 0xA1, 0x00, 0x10, 0x00, 0x00};
  for (unsigned i = 0; i < pkg::kTrailerSize; ++i) EXPECT_EQ(expected[i], b[i]) << "byte " << i;
}

TEST(PackageFormat, TrailerRoundTripsUnknownValues) {
  pkg::Trailer t{pkg::kUnknownDate, pkg::kUnknownAttributes, 45568};
  pkg::u8 b[pkg::kTrailerSize];
  pkg::EncodeTrailer(t, b);
  pkg::Trailer back = pkg::DecodeTrailer(b);
  // Both unknown values have all 32 bits set; the date is signed, the attributes are not.
  EXPECT_EQ(-1, back.date);
  EXPECT_EQ(0xFFFFFFFFu, back.attributes);
  EXPECT_EQ(45568, back.listOffset);
}

}  // namespace
