// Scaling the windows to the display's resolution. Every figure of the layout (places, sizes,
// font heights, gaps) is given for 96 DPI (100 %) and goes through Scale, so that all of them
// round the same way and 96 DPI gives every figure unchanged.
#pragma once

#include <string>

// The design resolution: the figures of the layout are pixels at this many dots per inch.
constexpr int kDesignDpi = 96;

// A design figure at `dpi`: value * dpi / 96 rounded to the nearest whole pixel, halves away
// from zero (so -11 at 144 DPI is -17, as 11 is 17).
constexpr int Scale(int value, int dpi) {
  const long long product = static_cast<long long>(value) * dpi;
  return static_cast<int>(product >= 0 ? (product + kDesignDpi / 2) / kDesignDpi
                                       : -((-product + kDesignDpi / 2) / kDesignDpi));
}

// The face to draw a design face with at `dpi`: "MS Sans Serif" is a bitmap font made for
// 96 DPI, so other resolutions use its scalable twin "Microsoft Sans Serif"; other faces stay.
std::string FaceForDpi(const std::string& face, int dpi);
