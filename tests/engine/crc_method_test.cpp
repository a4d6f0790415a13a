// Which CRC-32 method the programs take on this processor: the folding method where it has
// carry-less multiplication, the table method elsewhere. The test run says which one it expects
// (VELKAN_EXPECT_CLMUL=1 or 0, from the processor it runs on or the one it emulates), so that a
// run meant to cover a method fails when that method was not the one that ran.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "crc32.h"

namespace {

TEST(CrcMethod, IsTheOneThisRunExpects) {
  const char* expected = std::getenv("VELKAN_EXPECT_CLMUL");
  if (expected == nullptr) GTEST_SKIP() << "VELKAN_EXPECT_CLMUL is not set: no method expected";
  static crc32::Crc32 crc;  // zero-initialised
  crc.Init();
#if CRC32_HAVE_CLMUL
  const bool folding = crc.HasClmul();
#else
  const bool folding = false;
#endif
  EXPECT_EQ(folding, std::string(expected) == "1")
      << "the processor " << (folding ? "offers" : "lacks") << " carry-less multiplication";
}

}  // namespace
