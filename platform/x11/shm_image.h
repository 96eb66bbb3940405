// Puts 32-bit pixels (Cairo ARGB32 layout) into an X drawable, through MIT-SHM when the server
// offers it (else XPutImage). Owned by the thread of its connection.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <vector>

namespace platform::x11 {

class Connection;

class ShmImage {
 public:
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
  // Sends part of what the last put sent again, from this object's own copy (repairs exposure).
  void resend(Drawable drawable, GC gc, int x, int y, int width, int height);

 private:
  bool ensure(int width, int height);
  void release();

  Connection& connection_;
  int depth_;
  Visual* visual_;
  XImage* image_ = nullptr;
  XShmSegmentInfo segment_{};
  int width_ = 0;
  int height_ = 0;
  bool useShm_;
  int lastX_ = 0, lastY_ = 0, lastWidth_ = 0, lastHeight_ = 0;  // what the last put covered
  std::vector<std::uint8_t> scratch_;                           // the last rows sent with XPutImage
};

}  // namespace platform::x11
