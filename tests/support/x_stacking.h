// What the X server shows of the top-level windows, read through a test's own connection: their
// stacking order and the window with the input focus. Include it after every other header: Xlib's
// macros.
#pragma once

#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

namespace testing_support {

// The root window's children from the bottom to the top.
inline std::vector<::Window> StackingOrder(Display* display) {
  XSync(display, False);
  ::Window root, parent, *children = nullptr;
  unsigned count = 0;
  XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
  std::vector<::Window> order(children, children + count);
  if (children) XFree(children);
  return order;
}

// Whether `upper` is stacked above `lower` (both children of the root).
inline bool StackedAbove(Display* display, ::Window upper, ::Window lower) {
  const std::vector<::Window> order = StackingOrder(display);
  const auto up = std::find(order.begin(), order.end(), upper);
  const auto low = std::find(order.begin(), order.end(), lower);
  return up != order.end() && low != order.end() && up > low;
}

inline ::Window FocusedWindow(Display* display) {
  ::Window focused = 0;
  int revert = 0;
  XGetInputFocus(display, &focused, &revert);
  return focused;
}

}  // namespace testing_support
