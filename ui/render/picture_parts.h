// How a picture descriptor's picture covers its destination: the parts of nine-part scaling and
// which of them repeat instead of stretching.
//
// With "corner" borders (left, top, right, bottom, in picture pixels) the source is cut into a
// 3 x 3 grid: the four corners keep their size, the top and bottom edges stretch across, the left
// and right edges stretch down, the middle both ways. "xtiled" repeats the parts that would
// stretch across (top and bottom edges, middle) instead, "ytiled" those that would stretch down
// (left and right edges, middle). "hole" leaves the middle out. Without borders the whole
// picture is the middle. Borders larger than the picture or the destination are cut down to fit
// (the destination's corners squeeze rather than overlap). Pure functions.
#pragma once

#include <vector>

#include "platform/types.h"

namespace SkinUI {

struct PicturePart {
  RECT source;  // picture pixels
  RECT dest;
  bool repeatX = false;  // repeated from dest.left instead of stretched across
  bool repeatY = false;  // repeated from dest.top instead of stretched down
};

// The parts, row by row from the top, left to right; parts with no pixels are left out.
std::vector<PicturePart> PictureParts(const RECT& dest, const RECT& source, const RECT& corner, bool hole, bool xTiled,
                                      bool yTiled);

}  // namespace SkinUI
