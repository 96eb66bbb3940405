#include "platform/browser/picture_store.h"

#include <glib.h>
#include <stb/stb_image.h>

#include <utility>

namespace platform::browser {
namespace {

std::vector<std::uint8_t> fromBase64(const std::string& text) {
  // GLib's decoder: GLib is in the process for the text drawing anyway. Characters outside the
  // alphabet are skipped; a frame that is not a picture then fails to decode as one.
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
  gint state = 0;
  guint save = 0;
  bytes.resize(g_base64_decode_step(text.data(), text.size(), bytes.data(), &state, &save));
  return bytes;
}

}  // namespace

Picture DecodePicture(const std::uint8_t* data, std::size_t size) {
  Picture picture;
  int width = 0, height = 0, channels = 0;
  stbi_uc* rgba = stbi_load_from_memory(data, static_cast<int>(size), &width, &height, &channels, 4);
  if (!rgba) return picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < picture.pixels.size(); i += 4) {
    unsigned a = rgba[i + 3];
    picture.pixels[i + 0] = static_cast<std::uint8_t>((rgba[i + 2] * a + 127) / 255);
    picture.pixels[i + 1] = static_cast<std::uint8_t>((rgba[i + 1] * a + 127) / 255);
    picture.pixels[i + 2] = static_cast<std::uint8_t>((rgba[i + 0] * a + 127) / 255);
    picture.pixels[i + 3] = static_cast<std::uint8_t>(a);
  }
  stbi_image_free(rgba);
  return picture;
}

void PictureStore::Keep(std::string base64Image) {
  std::lock_guard lock(mutex_);
  encoded_ = std::move(base64Image);
  ++encodedSerial_;
}

void PictureStore::Keep(Picture picture) {
  std::lock_guard lock(mutex_);
  encoded_.clear();
  picture.serial = ++encodedSerial_;
  made_ = std::make_shared<const Picture>(std::move(picture));
}

std::shared_ptr<const Picture> PictureStore::LastGood() {
  if (made_) return made_;
  if (auto held = decoded_.lock()) return held;
  if (good_.empty()) return nullptr;
  auto picture = std::make_shared<Picture>(DecodePicture(good_.data(), good_.size()));
  picture->serial = goodSerial_;
  decoded_ = picture;
  return picture;
}

std::shared_ptr<const Picture> PictureStore::Latest() {
  std::string encoded;
  std::uint64_t serial;
  {
    std::lock_guard lock(mutex_);
    if (encoded_.empty()) return LastGood();
    encoded = std::exchange(encoded_, {});  // a frame is kept only until it is decoded
    serial = encodedSerial_;
  }
  // Decoded outside the lock: the reader thread keeps storing frames meanwhile.
  std::vector<std::uint8_t> bytes = fromBase64(encoded);
  auto picture = std::make_shared<Picture>(DecodePicture(bytes.data(), bytes.size()));
  picture->serial = serial;
  std::lock_guard lock(mutex_);
  const bool newer = serial > (made_ ? made_->serial : goodSerial_);
  if (picture->width == 0 || !newer) return LastGood();
  good_ = std::move(bytes);
  goodSerial_ = serial;
  made_.reset();
  decoded_ = picture;
  return picture;
}

}  // namespace platform::browser
