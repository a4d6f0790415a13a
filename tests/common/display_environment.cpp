// Linked into the test programs whose tests all show windows: without a display the program's
// tests are skipped as a whole with the reason, and fail under CI.
#include "tests/common/display.h"

namespace {

class DisplayEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { REQUIRE_DISPLAY("these tests show windows and there is no display"); }
};

::testing::Environment* const kDisplayEnvironment =
    ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

}  // namespace
