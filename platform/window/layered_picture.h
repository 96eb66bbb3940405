// Internal: what a layered window shows. The picture is put straight into the window, and put
// again from the program's bitmap (a reference to its surface, no copy) to repair exposure
// without the program. Owner thread only.
#pragma once

#include <X11/Xlib.h>
#include <cairo.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/types.h"
#include "platform/x11/shm_image.h"

namespace platform::x11 {
class Connection;
}

namespace platform::win {

struct WindowObject;

struct LayeredPicture {
  LayeredPicture(x11::Connection& connection, ::Window window, int width, int height);
  ~LayeredPicture();
  LayeredPicture(const LayeredPicture&) = delete;
  LayeredPicture& operator=(const LayeredPicture&) = delete;

  // From now on the window shows `width` x `height` pixels of `surface` from (x, y), changed by
  // `how` on their way (RepairLayered puts them).
  void Keep(cairo_surface_t* surface, int x, int y, x11::ShmImage::Transform how);

  x11::Connection& connection;
  GC gc = nullptr;  // draws over child windows too
  int width;
  int height;
  x11::ShmImage image;
  cairo_surface_t* source = nullptr;  // the picture last shown, from (sourceX, sourceY)
  int sourceX = 0, sourceY = 0;
  x11::ShmImage::Transform transform;
  std::vector<std::uint8_t> mask;  // the shape last given to the server (1 bit per pixel)
  bool shaped = false;
};

// Puts an area of the kept picture into the window.
void RepairLayered(WindowObject& window, const RECT& area);

}  // namespace platform::win
