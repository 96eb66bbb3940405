// Internal: a top-level window's bounding shape (XShape), made of two parts that may both be
// present: the window region of SetWindowRgn (round corners, for example) and the mask of a
// layered window's picture (its alpha). The window shows where both allow. Owner thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/window/window_object.h"

namespace platform::win {

// Sets the shape from the window region and `mask`: the layered picture's 1-bit mask (rows padded
// to bytes, least significant bit first) of width x height, or null for none.
void ApplyBoundingShape(WindowObject& window, const std::vector<std::uint8_t>* mask, int width, int height);

}  // namespace platform::win
