// Rectangle helpers of the toolkit (rectangles are left, top, right, bottom; right and bottom
// are outside). Pure functions, on the toolkit's lowest floor: every part of it measures rectangles.
#pragma once

#include <algorithm>

#include "platform/types.h"

namespace SkinUI {

inline LONG Width(const RECT& rc) { return rc.right - rc.left; }
inline LONG Height(const RECT& rc) { return rc.bottom - rc.top; }
inline bool RectIsEmpty(const RECT& rc) { return rc.right <= rc.left || rc.bottom <= rc.top; }
inline bool RectContains(const RECT& rc, POINT pt) {
  return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
}
// The common part of two rectangles; empty (all zero) when they do not meet.
inline RECT RectIntersection(const RECT& a, const RECT& b) {
  const RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
  return RectIsEmpty(r) ? RECT{} : r;
}
// The smallest rectangle holding both; an empty rectangle adds nothing.
inline RECT RectUnion(const RECT& a, const RECT& b) {
  if (RectIsEmpty(a)) return b;
  if (RectIsEmpty(b)) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

}  // namespace SkinUI
