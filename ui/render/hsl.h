// A window's colour adjustment of the pictures marked "hsl": hue, saturation and lightness.
//
// hue 0 to 360 turns every colour by (hue - 180) degrees; saturation and lightness 0 to 200 move
// each pixel's own value toward 0 below 100 and toward full above 100 (saturation 0 is grey,
// lightness 0 black, lightness 200 white). 180, 100, 100 changes nothing. Alpha is kept.
// Pure functions; safe from any thread.
#pragma once

#include <cstdint>

namespace SkinUI {

struct HslAdjustment {
  short hue = 180;
  short saturation = 100;
  short lightness = 100;

  bool IsNeutral() const { return hue % 360 == 180 && saturation == 100 && lightness == 100; }
  bool operator==(const HslAdjustment&) const = default;
};

// Adjusts one premultiplied 0xAARRGGBB pixel.
std::uint32_t AdjustHsl(std::uint32_t pixel, const HslAdjustment& adjustment);

}  // namespace SkinUI
