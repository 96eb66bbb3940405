/*
 * Checks the parsers that turn markup attribute text into integers, sizes, rectangles, booleans
 * and colours. It also checks PictureDescriptor::Parse, which reads a picture string of
 * key='value' pairs, or a bare file name, into its fields and a cache key.
 */
#include "ui/markup/attribute_values.h"

#include <gtest/gtest.h>

#include <array>

#include "ui/render/picture_descriptor.h"

namespace {

using namespace SkinUI;

// Flattens a RECT into an array so EXPECT_EQ can compare and print all four sides at once.
std::array<LONG, 4> Box(const RECT& rc) { return {rc.left, rc.top, rc.right, rc.bottom}; }

TEST(AttributeValues, IntegersStopAtTheFirstNonDigit) {
  // Parsing stops at the first non-digit after an optional minus sign. Text with no digits gives
  // 0, and a value past the int range is clamped to 2147483647.
  EXPECT_EQ(ParseInteger(L"11.4"), 11);
  EXPECT_EQ(ParseInteger(L"255"), 255);
  EXPECT_EQ(ParseInteger(L"-3px"), -3);
  EXPECT_EQ(ParseInteger(L""), 0);
  EXPECT_EQ(ParseInteger(L"abc"), 0);
  EXPECT_EQ(ParseInteger(L"99999999999999"), 2147483647);
}

TEST(AttributeValues, SizesAndRectanglesTakeOneSeparatorCharacter) {
  const struct {
    const wchar_t* text;
    LONG cx, cy;
  } sizes[] = {{L"800,400", 800, 400}, {L"1280, 720", 1280, 720}, {L"1, 1", 1, 1}, {L"7x9", 7, 9}, {L"5", 5, 0}};
  for (const auto& s : sizes) {
    const SIZE size = ParseSize(s.text);
    EXPECT_EQ(size.cx, s.cx) << s.text;
    EXPECT_EQ(size.cy, s.cy) << s.text;
  }
  EXPECT_EQ(Box(ParseRect(L"425,300,596,354")), (std::array<LONG, 4>{425, 300, 596, 354}));
  EXPECT_EQ(Box(ParseRect(L"0,0,0,150")), (std::array<LONG, 4>{0, 0, 0, 150}));
  EXPECT_EQ(Box(ParseRect(L"1, 2, 3, 4")), (std::array<LONG, 4>{1, 2, 3, 4}));
  // Two separators in a row: the second is read as the next number, which is then absent.
  EXPECT_EQ(Box(ParseRect(L"1,,3,4")), (std::array<LONG, 4>{1, 0, 3, 4}));
}

TEST(AttributeValues, BooleansAndColours) {
  // By default only the exact lowercase "true" counts. IgnoringCase accepts "TRUE" but still
  // rejects "1" and "yes".
  EXPECT_TRUE(ParseBool(L"true"));
  EXPECT_FALSE(ParseBool(L"TRUE"));
  EXPECT_FALSE(ParseBool(L"1"));
  EXPECT_TRUE(ParseBool(L"TRUE", LetterCase::IgnoringCase));
  EXPECT_FALSE(ParseBool(L"yes", LetterCase::IgnoringCase));

  // A "0x" prefix, a "#" prefix or no prefix all read hexadecimal digits. Six digits leave the top
  // byte zero, and eight fill it.
  EXPECT_EQ(ParseColor(L"0xFFFFFF"), 0x00FFFFFFu);
  EXPECT_EQ(ParseColor(L"#FFFFFF"), 0x00FFFFFFu);
  EXPECT_EQ(ParseColor(L"FFFFFF"), 0x00FFFFFFu);
  EXPECT_EQ(ParseColor(L"#FF102030"), 0xFF102030u);
  EXPECT_EQ(ParseColor(L"0x80ff00ff"), 0x80FF00FFu);
}

// A string without key='value' pairs is taken whole as the file name, leaving dest unset and fade
// at 255. Unknown keys are ignored, and scale9 sets the same corner field as corner.
TEST(PictureDescriptorParse, BareNamesAndEveryKey) {
  const PictureDescriptor bare = PictureDescriptor::Parse(L"group.png");
  EXPECT_EQ(bare.file, L"group.png");
  EXPECT_FALSE(bare.dest.has_value());
  EXPECT_EQ(bare.fade, 255);

  EXPECT_EQ(PictureDescriptor::Parse(L"file='background.png'").file, L"background.png");

  const PictureDescriptor all = PictureDescriptor::Parse(
      L"file='a b.png' res='PIC' restype='PNG' dest='1,2,3,4' source='5,6,7,8' corner='2,2,2,2' mask='#FF00FF' "
      L"fade='128' hole='true' xtiled='true' ytiled='false' hsl='true' unknown='x'");
  EXPECT_EQ(all.file, L"a b.png");
  EXPECT_EQ(all.res, L"PIC");
  EXPECT_EQ(all.resType, L"PNG");
  EXPECT_EQ(Box(*all.dest), (std::array<LONG, 4>{1, 2, 3, 4}));
  EXPECT_EQ(Box(*all.source), (std::array<LONG, 4>{5, 6, 7, 8}));
  EXPECT_EQ(Box(all.corner), (std::array<LONG, 4>{2, 2, 2, 2}));
  EXPECT_TRUE(all.hasMask);
  EXPECT_EQ(all.mask, 0xFF00FFu);
  EXPECT_EQ(all.fade, 128);
  EXPECT_TRUE(all.hole);
  EXPECT_TRUE(all.xTiled);
  EXPECT_FALSE(all.yTiled);
  EXPECT_TRUE(all.hsl);

  EXPECT_EQ(Box(PictureDescriptor::Parse(L"file='x.png' scale9='1,2,3,4'").corner), (std::array<LONG, 4>{1, 2, 3, 4}));
  const PictureDescriptor color = PictureDescriptor::Parse(L"color='#80FF0000'");
  ASSERT_TRUE(color.color.has_value());
  EXPECT_EQ(*color.color, 0x80FF0000u);
  EXPECT_FALSE(color.empty());
  EXPECT_TRUE(PictureDescriptor::Parse(L"").empty());
}

// The key ignores where the picture is placed but includes the mask. A bare name gives the same
// key as file='...'.
TEST(PictureDescriptorParse, TheCacheKeyTellsMaskedPicturesApart) {
  const auto plain = PictureDescriptor::Parse(L"file='a.png'");
  const auto placed = PictureDescriptor::Parse(L"file='a.png' dest='0,0,5,5'");
  const auto masked = PictureDescriptor::Parse(L"file='a.png' mask='#FF00FF'");
  EXPECT_EQ(plain.CacheKey(), placed.CacheKey());
  EXPECT_NE(plain.CacheKey(), masked.CacheKey());
  EXPECT_EQ(plain.CacheKey(), PictureDescriptor::Parse(L"a.png").CacheKey());
}

}  // namespace
