// Reads what the X server holds for a window, through a connection of the test's own.
#pragma once

#include <gtest/gtest.h>
// After gtest: Xlib defines None.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <cstdint>
#include <vector>

#include "platform/types.h"

namespace testing_support {

inline ::Window XidOf(HWND hwnd) { return static_cast<::Window>(reinterpret_cast<std::uintptr_t>(hwnd) & 0xFFFFFFFFu); }

// Pixels of the window (depth-32 windows keep their alpha byte), B,G,R,A as 32-bit values.
inline std::vector<std::uint32_t> WindowPixels(Display* d, HWND hwnd, int width, int height) {
  XSync(d, False);
  std::vector<std::uint32_t> out;
  XImage* image =
      XGetImage(d, XidOf(hwnd), 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return out;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)));
  XDestroyImage(image);
  return out;
}

// Whether a point of the window lies inside its bounding shape.
inline bool InsideShape(Display* d, HWND hwnd, int x, int y) {
  XSync(d, False);
  int count = 0, ordering = 0;
  XRectangle* rects = XShapeGetRectangles(d, XidOf(hwnd), ShapeBounding, &count, &ordering);
  bool inside = false;
  for (int i = 0; i < count && !inside; ++i)
    inside = x >= rects[i].x && x < rects[i].x + rects[i].width && y >= rects[i].y && y < rects[i].y + rects[i].height;
  if (rects) XFree(rects);
  return inside;
}

// Whether the window's WM_HINTS ask for the keyboard focus: an input hint that says so.
inline bool AsksForInputFocus(Display* d, HWND hwnd) {
  XSync(d, False);
  XWMHints* hints = XGetWMHints(d, XidOf(hwnd));
  const bool input = hints && (hints->flags & InputHint) && hints->input;
  if (hints) XFree(hints);
  return input;
}

// A 32-bit CARDINAL property of the window, or -1 when it has none (or one of another type).
inline long CardinalProperty(Display* d, HWND hwnd, const char* name) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long value = -1;
  if (XGetWindowProperty(d, XidOf(hwnd), XInternAtom(d, name, False), 0, 1, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) == Success &&
      data && count == 1)
    value = static_cast<long>(*reinterpret_cast<unsigned long*>(data) & 0xFFFFFFFFul);  // 32 bits, held in a long
  if (data) XFree(data);
  return value;
}

}  // namespace testing_support
