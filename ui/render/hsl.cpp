/*
 * Applies an HslAdjustment to one premultiplied pixel. It divides out alpha, converts the colour
 * to hue, saturation and lightness, turns the hue and scales the other two, then converts back and
 * premultiplies with the pixel's own alpha.
 */
#include "ui/render/hsl.h"

#include <algorithm>
#include <cmath>

namespace SkinUI {
namespace {

// Moves a 0..1 value toward 0 (percent below 100) or toward 1 (above 100).
double Scale(double value, short percent) {
  // The percent is clamped to 0..200; a value of 0.4 becomes 0.4 + 0.6 * 0.5 = 0.7 at 150 percent
  // and 0.2 at 50 percent.
  const double p = std::clamp<int>(percent, 0, 200) / 100.0;
  return p <= 1 ? value * p : value + (1 - value) * (p - 1);
}

// Wraps t into 0..1, then ramps the channel from p to q, holds q and ramps back to p.
double HueToChannel(double p, double q, double t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 1.0 / 2) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

}  // namespace

std::uint32_t AdjustHsl(std::uint32_t pixel, const HslAdjustment& adjustment) {
  const std::uint32_t alpha = pixel >> 24;
  // Fully transparent pixels and neutral adjustments are returned unchanged.
  if (alpha == 0 || adjustment.IsNeutral()) return pixel;
  // Straight colour, 0..1.
  const auto channel = [&](int shift) { return std::min(1.0, ((pixel >> shift) & 0xFF) / static_cast<double>(alpha)); };
  const double r = channel(16), g = channel(8), b = channel(0);

  const double high = std::max({r, g, b}), low = std::min({r, g, b});
  double hue = 0, saturation = 0;
  double lightness = (high + low) / 2;
  if (high > low) {
    const double d = high - low;
    saturation = lightness > 0.5 ? d / (2 - high - low) : d / (high + low);
    if (high == r)
      hue = (g - b) / d + (g < b ? 6 : 0);
    else if (high == g)
      hue = (b - r) / d + 2;
    else
      hue = (r - g) / d + 4;
    hue /= 6;
  }
  // A hue of 180 adds nothing and 270 adds a quarter turn; floor brings the sum back into 0..1,
  // negative shifts included.
  hue += (adjustment.hue - 180) / 360.0;
  hue -= std::floor(hue);
  saturation = Scale(saturation, adjustment.saturation);
  lightness = Scale(lightness, adjustment.lightness);

  double out[3] = {lightness, lightness, lightness};
  // Zero saturation is grey: all three channels equal the lightness.
  if (saturation > 0) {
    const double q = lightness < 0.5 ? lightness * (1 + saturation) : lightness + saturation - lightness * saturation;
    const double p = 2 * lightness - q;
    out[0] = HueToChannel(p, q, hue + 1.0 / 3);
    out[1] = HueToChannel(p, q, hue);
    out[2] = HueToChannel(p, q, hue - 1.0 / 3);
  }
  const auto premultiplied = [alpha](double c) {
    // Rounded and scaled by alpha, so no channel exceeds alpha.
    return static_cast<std::uint32_t>(std::lround(std::clamp(c, 0.0, 1.0) * alpha));
  };
  return (alpha << 24) | (premultiplied(out[0]) << 16) | (premultiplied(out[1]) << 8) | premultiplied(out[2]);
}

}  // namespace SkinUI
