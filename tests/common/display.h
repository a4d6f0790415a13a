// Whether the Windows tests can show windows, and what a test that needs them does without a
// display: outside continuous integration it is skipped with its reason; under CI (CI=true) a
// missing display is a broken set-up, so the test fails instead of checking less.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

namespace testcommon {

inline bool InContinuousIntegration() {
  char value[16];
  DWORD n = GetEnvironmentVariableA("CI", value, sizeof value);
  return n > 0 && n < sizeof value && lstrcmpiA(value, "true") == 0;
}

// True when Wine has an X display here. Under CI a missing one fails the calling test.
inline bool HaveDisplay() {
  char value[256];
  DWORD n = GetEnvironmentVariableA("DISPLAY", value, sizeof value);
  bool have = n > 0 && n < sizeof value && GetSystemMetrics(SM_CXSCREEN) > 0;
  if (!have && InContinuousIntegration())
    ADD_FAILURE() << "no display while CI=true (DISPLAY unset or its X server down)";
  return have;
}

}  // namespace testcommon

// First statement of a test that needs a display: skips it (with the reason) when there is
// none, and fails it under CI.
#define REQUIRE_DISPLAY(reason) \
  if (!::testcommon::HaveDisplay()) GTEST_SKIP() << (reason)
