/*
 * Checks that a PictureStore turns base64-encoded image frames into premultiplied
 * blue-green-red-alpha pixels. It also checks that Latest only decodes again when a new frame has
 * come, and that a frame that fails to decode leaves the last good picture in place. Pictures are
 * handed out as shared pointers that the store itself does not keep alive. A Picture given to Keep
 * directly stays the newest until a frame decodes.
 */
#include "platform/browser/picture_store.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <memory>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace {

using platform::browser::Picture;
using platform::browser::PictureStore;

std::string Base64(const std::string& bytes) {
  // EVP_EncodeBlock writes 4 characters per started group of 3 bytes plus a terminating NUL, so 4
  // input bytes need 4 * 2 + 1 = 9 characters.
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  // The returned count leaves out the NUL (8 in the example), so resizing drops the terminator
  // from the string.
  text.resize(static_cast<std::size_t>(n));
  return text;
}

// Two pixels: red at half opacity, then opaque blue.
const std::string kHalfRedBlue =
    testing_support::ReadFile(std::string(QELD_SOURCE_DIR) + "/tests/fixtures/browser/half_red_blue.png");

TEST(PictureStore, DecodesToPremultipliedBlueGreenRedAlpha) {
  PictureStore store;
  EXPECT_EQ(store.Latest(), nullptr);
  store.Keep(Base64(kHalfRedBlue));
  auto picture = store.Latest();
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 2);
  EXPECT_EQ(picture->height, 1);
  // The first pixel is red at alpha 127, so premultiplied red is 127 and blue and green are 0; the
  // second is opaque blue, written blue first.
  EXPECT_EQ(picture->pixels, (std::vector<std::uint8_t>{0, 0, 127, 127, 255, 0, 0, 255}));
}

TEST(PictureStore, DecodesOnlyNewFramesAndKeepsTheLastGoodOne) {
  PictureStore store;
  store.Keep(Base64(kHalfRedBlue));
  auto first = store.Latest();
  ASSERT_TRUE(first);
  // Comparing shared pointers checks identity: with no new frame, Latest hands back the very same
  // object.
  EXPECT_EQ(store.Latest(), first);  // nothing new: the same picture, not decoded again

  store.Keep(Base64("not an image"));
  EXPECT_EQ(store.Latest(), first);

  store.Keep(Base64(kHalfRedBlue));
  auto second = store.Latest();
  ASSERT_TRUE(second);
  // The same bytes kept again still count as a new frame: a new object with a larger serial but
  // equal pixels.
  EXPECT_NE(second, first);
  EXPECT_GT(second->serial, first->serial);
  EXPECT_EQ(second->pixels, first->pixels);
}

TEST(PictureStore, KeepsNoPixelsOnceNobodyHoldsThePictureAndDecodesTheSameAgain) {
  PictureStore store;
  store.Keep(Base64(kHalfRedBlue));
  std::weak_ptr<const Picture> held;
  std::vector<std::uint8_t> pixels;
  std::uint64_t serial = 0;
  {
    auto first = store.Latest();
    ASSERT_TRUE(first);
    held = first;
    pixels = first->pixels;
    serial = first->serial;
  }
  EXPECT_TRUE(held.expired());  // the store did not keep the pixels

  store.Keep(Base64("not an image"));  // a frame that does not decode loses nothing
  // With the earlier picture released, Latest decodes the kept good frame once more; the serial
  // matching the first shows it is the same frame, not a new one.
  auto again = store.Latest();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->pixels, pixels);
  EXPECT_EQ(again->serial, serial);

  // A picture made here stays the newest until a good frame comes.
  Picture made;
  made.width = made.height = 1;
  made.pixels = {1, 2, 3, 255};
  store.Keep(made);
  EXPECT_EQ(store.Latest()->pixels, made.pixels);
  store.Keep(Base64("not an image"));
  EXPECT_EQ(store.Latest()->pixels, made.pixels);
  store.Keep(Base64(kHalfRedBlue));
  // The good frame ends the hand-made picture's turn and decodes to the pixels seen before.
  EXPECT_EQ(store.Latest()->pixels, pixels);
}

}  // namespace
