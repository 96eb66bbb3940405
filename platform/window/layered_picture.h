// Internal: what a layered window shows. The picture is put straight into the window; its copy
// in the shared-memory image repairs exposure without the program. Owner thread only.
#pragma once

#include <X11/Xlib.h>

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

  x11::Connection& connection;
  GC gc = nullptr;  // draws over child windows too
  int width;
  int height;
  x11::ShmImage image;
  std::vector<std::uint8_t> mask;  // the shape last given to the server (1 bit per pixel)
  bool shaped = false;
};

// Puts an area of the last picture into the window again.
void RepairLayered(WindowObject& window, const RECT& area);

}  // namespace platform::win
