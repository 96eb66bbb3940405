// Puts 32-bit pixels (Cairo ARGB32 layout) into an X drawable, through MIT-SHM when the server
// offers it (else XPutImage). A large area travels in bands of rows through a buffer of at most
// kBandBytes, so a window's picture is never held twice. Owned by the thread of its connection.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::x11 {

class Connection;

class ShmImage {
 public:
  // The most bytes of pixels the buffer holds (one band; a row wider than that is one band).
  static constexpr int kBandBytes = 512 * 1024;

  ShmImage(Connection& connection, int depth, Visual* visual);
  ~ShmImage();
  ShmImage(const ShmImage&) = delete;
  ShmImage& operator=(const ShmImage&) = delete;

  // How pixels change on their way: kept, made opaque (alpha 255), and then all four channels
  // scaled by a constant opacity (premultiplied).
  struct Transform {
    bool opaque = false;
    std::uint8_t opacity = 255;
  };

  // Copies the rectangle (x, y, width, height) of the pixels (stride in bytes) to the same place
  // of the drawable. Returns once the server has read the pixels.
  void put(Drawable drawable, GC gc, const std::uint8_t* pixels, int stride, int x, int y, int width, int height,
           Transform transform);

 private:
  // A segment of at least `bytes`, attached on both sides; false when there is none to be had.
  bool ensure(std::size_t bytes);
  void release();

  Connection& connection_;
  int depth_;
  Visual* visual_;
  XShmSegmentInfo segment_{};
  std::size_t segmentBytes_ = 0;
  bool useShm_;
  std::vector<std::uint8_t> scratch_;  // the band sent with XPutImage
};

}  // namespace platform::x11
