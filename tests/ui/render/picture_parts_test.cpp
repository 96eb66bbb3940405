// How a picture covers its destination (nine parts, tiles, hole) and the "hsl" colour adjustment:
// the edge cases the drawn test skin does not reach.
#include "ui/render/picture_parts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/render/hsl.h"

namespace {

using namespace SkinUI;

// Writes each part as source, ">" and dest, with " x" or " y" for repeats and "; " after each
// part. A list with no parts gives the empty string.
std::string Describe(const std::vector<PicturePart>& parts) {
  std::string text;
  for (const PicturePart& p : parts) {
    const auto rect = [](const RECT& r) {
      return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
             std::to_string(r.bottom);
    };
    text += rect(p.source) + ">" + rect(p.dest) + (p.repeatX ? " x" : "") + (p.repeatY ? " y" : "") + "; ";
  }
  return text;
}

// Case four: borders of 1 and 2 on source 2 to 8 give edges 2..3 and 6..8, placed at 5..6 and
// 23..25, and the middle 3..6 fills 6..23. Case five keeps the left border of 3 and cuts the right
// border to the 1 column left over.
TEST(PictureParts, CornersFitThePictureAndTheDestination) {
  const struct {
    const char* what;
    RECT dest, source, corner;
    bool hole, xTiled, yTiled;
    std::string parts;
  } cases[] = {
      {"no borders: one stretched part", {0, 0, 10, 10}, {0, 0, 4, 4}, {}, false, false, false, "0,0,4,4>0,0,10,10; "},
      {"no borders with a hole: nothing", {0, 0, 10, 10}, {0, 0, 4, 4}, {}, true, false, false, ""},
      {"tiles repeat the middle", {0, 0, 10, 10}, {0, 0, 4, 4}, {}, false, true, true, "0,0,4,4>0,0,10,10 x y; "},
      {"left and right only, within a source part",
       {5, 5, 25, 15},
       {2, 0, 8, 4},
       {1, 0, 2, 0},
       false,
       true,
       true,
       "2,0,3,4>5,5,6,15 y; 3,0,6,4>6,5,23,15 x y; 6,0,8,4>23,5,25,15 y; "},
      {"borders wider than the picture are cut down",
       {0, 0, 20, 4},
       {0, 0, 4, 4},
       {3, 0, 3, 0},
       false,
       false,
       false,
       "0,0,3,4>0,0,3,4; 3,0,4,4>19,0,20,4; "},
      {"a destination narrower than the borders squeezes the first and drops the rest",
       {0, 0, 2, 4},
       {0, 0, 6, 4},
       {3, 0, 3, 0},
       false,
       false,
       false,
       "0,0,3,4>0,0,2,4; "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Describe(PictureParts(c.dest, c.source, c.corner, c.hole, c.xTiled, c.yTiled)), c.parts) << c.what;
}

// Hue 180, saturation 100 and lightness 100 leave a pixel unchanged. Hue moves by its distance
// from 180, so 300 shifts red by 120 degrees to green. Saturation 0 gives grey, lightness 0 gives
// black and lightness 200 gives white, with premultiplied colour scaled by its alpha.
TEST(Hsl, HueSaturationAndLightnessMoveEachPixel) {
  const struct {
    std::uint32_t pixel;
    HslAdjustment adjustment;
    std::uint32_t expected;
  } cases[] = {
      {0xFF123456, {180, 100, 100}, 0xFF123456},  // neutral: untouched
      {0xFFFF0000, {300, 100, 100}, 0xFF00FF00},  // +120 degrees
      {0xFFFF0000, {60, 100, 100}, 0xFF0000FF},   // -120 degrees
      {0xFFFF0000, {180, 0, 100}, 0xFF808080},    // no saturation: grey of the same lightness
      {0xFF804040, {180, 100, 0}, 0xFF000000},    // no lightness: black
      {0xFF804040, {180, 100, 200}, 0xFFFFFFFF},  // full lightness: white
      {0x80800000, {300, 100, 100}, 0x80008000},  // premultiplied: half-transparent red turns green
      {0x00000000, {300, 100, 100}, 0x00000000},  // transparent stays
  };
  for (const auto& c : cases)
    EXPECT_EQ(AdjustHsl(c.pixel, c.adjustment), c.expected)
        << std::hex << c.pixel << " " << std::dec << c.adjustment.hue << "," << c.adjustment.saturation << ","
        << c.adjustment.lightness;
}

}  // namespace
