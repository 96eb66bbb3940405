// The latest picture of a page, from the browser's screencast frames.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::browser {

// Premultiplied B,G,R,A bytes in top-down rows of width * 4 bytes: the layout of a Cairo ARGB32
// image on this little-endian machine.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  std::uint64_t serial = 0;  // grows with every frame kept
};

// Keeps the newest encoded frame and decodes it only when someone asks for it, so frames that
// arrive faster than they are painted cost no decoding; once decoded, only the picture is kept.
// Thread-safe.
class PictureStore {
 public:
  // Keeps a frame as the browser sends it: a base64 PNG or JPEG.
  void Keep(std::string base64Image);
  // Keeps a picture made here (it replaces any frame kept before).
  void Keep(Picture picture);

  // The newest picture, decoded now if it has not been yet; null before the first frame or when
  // no frame could be decoded.
  std::shared_ptr<const Picture> Latest();

 private:
  std::mutex mutex_;
  std::string encoded_;
  std::uint64_t encodedSerial_ = 0;
  std::shared_ptr<const Picture> decoded_;
};

// Decodes a PNG or JPEG into premultiplied B,G,R,A; an empty picture when it cannot.
Picture DecodePicture(const std::uint8_t* data, std::size_t size);

}  // namespace platform::browser
