// Internal: the client-area picture of a window and its update region. Owner thread only.
#pragma once

#include <cairo.h>

#include <memory>

#include "platform/types.h"

namespace platform::x11 {
class ShmImage;
}

namespace platform::win {

struct WindowObject;

struct WindowPicture {
  WindowPicture();
  ~WindowPicture();
  cairo_surface_t* surface = nullptr;  // client size, ARGB32; created when first drawn into
  cairo_region_t* update = nullptr;    // what needs WM_PAINT
  bool erase = false;
  std::unique_ptr<x11::ShmImage> image;
};

WindowPicture& PictureOf(WindowObject& window);
// The picture surface of the client size (made or resized on demand).
cairo_surface_t* PictureSurface(WindowObject& window);
// Puts an area of the picture on screen (not for windows inside a layered window).
void PresentPicture(WindowObject& window, const RECT& area);
// The window is gone: DCs still out keep drawing into its last picture, which shows nothing.
void ForgetWindowDcs(HWND hwnd);

}  // namespace platform::win
