/*
 * Checks PictureCache, which hands out shared pictures keyed by a descriptor's cache key and loads
 * from a SkinSource on the first request. The tests cover sharing between descriptors and dropping
 * pixels while keeping the picture's shape. They also check that failed loads are remembered.
 */
#include "ui/render/picture_cache.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/scratch_dir.h"
#include "tests/support/skin_fixtures.h"

namespace {

using SkinUI::PictureCache;
using SkinUI::PictureDescriptor;
using SkinUI::SkinSource;

TEST(PictureCache, DecodesOnceAndSharesBetweenDescriptorsOfOnePicture) {
  PictureCache cache;
  const SkinSource source = SkinSource::Folder(skin_testing::ResourcesFolder());
  const auto stretched = cache.Get(PictureDescriptor::Parse(L"group.png"), source);
  ASSERT_NE(stretched, nullptr);
  // A different dest keeps the cache key, so the same object comes back. A mask makes a second
  // entry, and a picture never requested reports WasLoaded false.
  EXPECT_EQ(cache.Get(PictureDescriptor::Parse(L"file='group.png' dest='0,0,10,10'"), source), stretched);
  const auto masked = cache.Get(PictureDescriptor::Parse(L"file='group.png' mask='#000000'"), source);
  ASSERT_NE(masked, nullptr);
  EXPECT_NE(masked, stretched);
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_FALSE(cache.WasLoaded(PictureDescriptor::Parse(L"close.png")));
}

TEST(PictureCache, DroppingPixelsKeepsSizeAndAlphaWithoutDecodingAgain) {
  PictureCache cache;
  const SkinSource source = SkinSource::Folder(skin_testing::ResourcesFolder());
  const PictureDescriptor group = PictureDescriptor::Parse(L"group.png");
  const auto decoded = cache.Get(group, source);
  ASSERT_NE(decoded, nullptr);
  ASSERT_FALSE(decoded->pixels.empty());
  // After DropPixels, a new entry without pixels replaces the old one, keeping width, height and
  // the alpha flag. Earlier holders still own the decoded object.
  cache.DropPixels(group);
  const auto shape = cache.Get(group, source);
  ASSERT_NE(shape, nullptr);
  EXPECT_TRUE(shape->pixels.empty());
  EXPECT_EQ(shape->width, decoded->width);
  EXPECT_EQ(shape->height, decoded->height);
  EXPECT_EQ(shape->hasAlpha, decoded->hasAlpha);
  EXPECT_EQ(cache.Get(group, source), shape);  // not decoded again
  EXPECT_FALSE(decoded->pixels.empty());       // a holder of the decoded picture keeps its pixels
}

TEST(PictureCache, AFailedLoadIsRememberedAndNotTriedAgain) {
  testing_support::ScratchDir scratch;
  const SkinSource source = SkinSource::Folder(scratch.path());
  const PictureDescriptor late = PictureDescriptor::Parse(L"file='late.png'");
  PictureCache cache;
  EXPECT_EQ(cache.Get(late, source), nullptr);
  // A failure counts as loaded, so this cache never reads the file copied in afterwards, while a
  // fresh cache finds it.
  EXPECT_TRUE(cache.WasLoaded(late));
  std::filesystem::copy_file(skin_testing::ResourcesFolder() + "/group.png", scratch / "late.png");
  EXPECT_EQ(cache.Get(late, source), nullptr);  // not read again
  EXPECT_NE(PictureCache().Get(late, source), nullptr);

  scratch.write("not_a_picture.png", "text");
  // A file that does not decode gives null, and so does a resource name read through a folder
  // source. A colour needs no file: its pixel (0, 0) is the colour itself.
  EXPECT_EQ(cache.Get(PictureDescriptor::Parse(L"not_a_picture.png"), source), nullptr);
  EXPECT_EQ(cache.Get(PictureDescriptor::Parse(L"res='PIC' restype='PNG'"), source), nullptr);
  const auto colour = cache.Get(PictureDescriptor::Parse(L"color='#FF336699'"), source);
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->at(0, 0), 0xFF336699u);
}

}  // namespace
