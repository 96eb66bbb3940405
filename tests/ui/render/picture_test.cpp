/*
 * Checks that DecodePicture turns PNG and BMP bytes into pixels read through at(x, y) as
 * 0xAARRGGBB, with each colour channel premultiplied by alpha and rows stored top row first. It
 * also checks that an optional 0xRRGGBB mask makes matching pixels clear, that unreadable or
 * oversized input gives nullptr, and that SolidPicture premultiplies the same way. Test pictures
 * are written in ImageMagick's text format and converted by running `convert`, so these tests need
 * that command on the path. The packaged skin pictures are checked for their sizes and their clear
 * corners.
 */
#include "ui/render/picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/scratch_dir.h"
#include "tests/support/skin_fixtures.h"

namespace {

using SkinUI::DecodePicture;

// A 2 x 2 PNG made by ImageMagick from straight (not premultiplied) RGBA values.
std::string MakePng(const testing_support::ScratchDir& scratch, const std::string& pixels) {
  // The header line gives a 2 x 2 size with channel values from 0 to 255; each line of `pixels`
  // names a column, a row and that pixel's RGBA value.
  scratch.write("pixels.txt", "# ImageMagick pixel enumeration: 2,2,255,srgba\n" + pixels);
  // Both paths are single-quoted for the shell; PNG32 asks for 8-bit RGBA output, so the file has
  // an alpha channel even when every pixel is opaque.
  const std::string command =
      "convert txt:'" + (scratch / "pixels.txt").string() + "' PNG32:'" + (scratch / "p.png").string() + "'";
  // A failed conversion is recorded, but the test carries on and reads whatever p.png holds.
  EXPECT_EQ(std::system(command.c_str()), 0);
  return testing_support::ReadFile(scratch / "p.png");
}

TEST(Picture, DecodesToPremultipliedTopDownPixelsAndAppliesTheMask) {
  testing_support::ScratchDir scratch;
  const std::string png = MakePng(scratch,
                                  "0,0: (255,0,0,255)\n"
                                  "1,0: (200,100,50,128)\n"
                                  "0,1: (0,0,255,0)\n"
                                  "1,1: (255,0,255,255)\n");
  const auto plain = DecodePicture(png);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->width, 2);
  EXPECT_EQ(plain->height, 2);
  // True because two of the four pixels have alpha below 255.
  EXPECT_TRUE(plain->hasAlpha);
  EXPECT_EQ(plain->at(0, 0), 0xFFFF0000u);
  EXPECT_EQ(plain->at(1, 0), 0x80643219u);  // 200*128/255 = 100, 100*128/255 = 50, 50*128/255 = 25
  // A fully transparent pixel premultiplies to zero in every channel, so its blue is lost along
  // with its alpha.
  EXPECT_EQ(plain->at(0, 1), 0x00000000u);
  EXPECT_EQ(plain->at(1, 1), 0xFFFF00FFu);
  // The bytes in memory are blue, green, red, alpha.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&plain->pixels[1]);
  // Index 1 is pixel (1,0), which shows rows are stored top row first; as a little-endian word,
  // 0x80643219 lies in memory as 19 32 64 80.
  EXPECT_EQ((std::array<int, 4>{bytes[0], bytes[1], bytes[2], bytes[3]}), (std::array<int, 4>{0x19, 0x32, 0x64, 0x80}));

  const auto masked = DecodePicture(png, 0xFF00FF);  // the mask's alpha byte does not matter
  ASSERT_NE(masked, nullptr);
  // The mask matches pixel (1,1), (255,0,255), on red, green and blue, and that pixel becomes zero
  // in every byte.
  EXPECT_EQ(masked->at(1, 1), 0x00000000u);
  // Pixels whose colour differs from the mask are left as they were.
  EXPECT_EQ(masked->at(0, 0), 0xFFFF0000u);
}

TEST(Picture, OpaquePicturesHaveNoTransparencyUntilMasked) {
  testing_support::ScratchDir scratch;
  const std::string png = MakePng(scratch, "0,0: (1,2,3,255)\n1,0: (1,2,3,255)\n0,1: (9,9,9,255)\n1,1: (9,9,9,255)\n");
  // Every pixel is opaque, so hasAlpha is false even though the PNG carries an alpha channel.
  EXPECT_FALSE(DecodePicture(png)->hasAlpha);
  // The mask matches both pixels of the bottom row, which become clear, so hasAlpha turns on.
  EXPECT_TRUE(DecodePicture(png, 0x090909)->hasAlpha);
  // Red differs by one, so no pixel matches: the match must be exact.
  EXPECT_FALSE(DecodePicture(png, 0x0A0909)->hasAlpha);
}

TEST(Picture, UndecodableBytesGiveNothing) {
  EXPECT_EQ(DecodePicture(""), nullptr);
  // A PNG signature followed by too few bytes to hold a picture.
  EXPECT_EQ(DecodePicture("\x89PNG\r\n\x1a\n truncated"), nullptr);
}

TEST(Picture, APictureLargerThanAnyWindowIsRefusedBeforeItIsDecoded) {
  // 212 bytes whose header claims 6 x 3,866,628 pixels: the decoder filled 90 MB with nothing,
  // and a window copied that twice more.
  const std::string bmp = testing_support::ReadFile(QELD_SOURCE_DIR "/tests/fixtures/pictures/huge_header.bmp");
  ASSERT_EQ(bmp.size(), 212u);
  // nullptr, rather than a picture of the size the header claims.
  EXPECT_EQ(DecodePicture(bmp), nullptr);
}

TEST(Picture, SolidColoursArePremultipliedToo) {
  // Red 255 * 128 / 255 = 128, which gives 0x80800000.
  EXPECT_EQ(SkinUI::SolidPicture(0x80FF0000)->at(0, 0), 0x80800000u);
  // Alpha 0xFF gives a picture with no transparency.
  EXPECT_FALSE(SkinUI::SolidPicture(0xFF102030)->hasAlpha);
}

TEST(Picture, PackagedPicturesHaveTheirSizesAndShapedEdges) {
  const struct {
    const char* file;
    int width, height;
    unsigned middleAlpha;  // the progress track is see-through
  } pictures[] = {{"background.png", 800, 400, 255}, {"group.png", 171, 54, 255},
                  {"progress_bg.png", 350, 6, 217},  {"progress_fore.png", 350, 6, 255},
                  {"login_bg.png", 1280, 720, 255},  {"login_min.png", 50, 50, 255},
                  {"login_close.png", 60, 60, 255},  {"close.png", 180, 29, 255}};
  // Each packaged picture is decoded without a mask, so its transparency comes from the file
  // alone.
  for (const auto& p : pictures) {
    const auto picture = DecodePicture(testing_support::ReadFile(skin_testing::ResourcesFolder() + "/" + p.file));
    ASSERT_NE(picture, nullptr) << p.file;
    EXPECT_EQ(picture->width, p.width) << p.file;
    EXPECT_EQ(picture->height, p.height) << p.file;
    // Rounded corners: the corner pixel is clear.
    EXPECT_EQ(picture->at(0, 0) >> 24, 0u) << p.file;
    // 217 for progress_bg.png and 255 for every other picture.
    EXPECT_EQ(picture->at(p.width / 2, p.height / 2) >> 24, p.middleAlpha) << p.file;
    // Holds for every picture, since each has a clear corner.
    EXPECT_TRUE(picture->hasAlpha) << p.file;
  }
}

}  // namespace
