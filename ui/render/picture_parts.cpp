/*
 * Computes how a picture is laid over a destination in nine parts. Borders are fitted twice: first
 * to the source size, then, starting from those fitted values, to the destination size. Each
 * direction is split into four edges, and every grid cell is taken from consecutive edges of the
 * two directions.
 */
#include "ui/render/picture_parts.h"

#include <algorithm>

#include "ui/geometry.h"

namespace SkinUI {
namespace {

// The three spans of one direction: [from, from + first), the middle, [to - last, to).
struct Spans {
  LONG edges[4];
};

// Borders cut down so they fit a length: the first one first.
void FitBorders(LONG length, LONG& first, LONG& last) {
  // The first border is fitted first and the last gets what remains; e.g. length 10, first 8, last
  // 6 gives 8 and 2, so the borders never overlap.
  first = std::clamp<LONG>(first, 0, length);
  last = std::clamp<LONG>(last, 0, length - first);
}

Spans Split(LONG from, LONG to, LONG first, LONG last) { return {{from, from + first, to - last, to}}; }

}  // namespace

std::vector<PicturePart> PictureParts(const RECT& dest, const RECT& source, const RECT& corner, bool hole, bool xTiled,
                                      bool yTiled) {
  LONG left = corner.left, right = corner.right, top = corner.top, bottom = corner.bottom;
  FitBorders(Width(source), left, right);
  FitBorders(Height(source), top, bottom);
  // The destination borders start from the borders already fitted to the source, so fitting them
  // to the destination can only shrink them further.
  LONG destLeft = left, destRight = right, destTop = top, destBottom = bottom;
  FitBorders(Width(dest), destLeft, destRight);
  FitBorders(Height(dest), destTop, destBottom);

  const Spans sx = Split(source.left, source.right, left, right);
  const Spans sy = Split(source.top, source.bottom, top, bottom);
  const Spans dx = Split(dest.left, dest.right, destLeft, destRight);
  const Spans dy = Split(dest.top, dest.bottom, destTop, destBottom);

  std::vector<PicturePart> parts;
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      if (hole && row == 1 && column == 1) continue;
      PicturePart part{{sx.edges[column], sy.edges[row], sx.edges[column + 1], sy.edges[row + 1]},
                       {dx.edges[column], dy.edges[row], dx.edges[column + 1], dy.edges[row + 1]},
                       xTiled && column == 1,
                       yTiled && row == 1};
      // Empty cells are dropped, such as the four corners and the edges when all borders are zero.
      if (!RectIsEmpty(part.source) && !RectIsEmpty(part.dest)) parts.push_back(part);
    }
  }
  return parts;
}

}  // namespace SkinUI
