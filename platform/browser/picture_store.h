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
// arrive faster than they are painted cost no decoding. The picture lives only while someone holds
// it: the store keeps the last good frame as the browser sent it (a small PNG or JPEG), not its
// pixels, and decodes it again when asked once nobody holds the picture. Thread-safe.
class PictureStore {
 public:
  // Keeps a frame as the browser sends it: a base64 PNG or JPEG.
  void Keep(std::string base64Image);
  // Keeps a picture made here (it replaces any frame kept before).
  void Keep(Picture picture);

  // The newest picture, decoded now if nobody holds it; null before the first frame or when no
  // frame could be decoded.
  std::shared_ptr<const Picture> Latest();

 private:
  // The newest good picture, decoded again from its bytes if nobody holds it (lock held).
  std::shared_ptr<const Picture> LastGood();

  std::mutex mutex_;
  std::string encoded_;  // a frame not yet decoded (base64)
  std::uint64_t encodedSerial_ = 0;
  std::vector<std::uint8_t> good_;  // the newest frame that decoded (PNG or JPEG bytes)
  std::uint64_t goodSerial_ = 0;
  std::weak_ptr<const Picture> decoded_;  // its picture, while someone holds it
  std::shared_ptr<const Picture> made_;   // a picture made here, newer than good_: no bytes to decode
};

// Decodes a PNG or JPEG into premultiplied B,G,R,A; an empty picture when it cannot.
Picture DecodePicture(const std::uint8_t* data, std::size_t size);

}  // namespace platform::browser
