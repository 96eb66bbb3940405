// Internal: X properties that follow a top-level window's extended style and layered attributes.
//
//   WS_EX_NOACTIVATE  WM_HINTS input false (the window manager gives it no keyboard focus) and
//                     _NET_WM_USER_TIME 0 (it is not focused when mapped); the window never asks
//                     for the X input focus itself.
//   constant opacity  _NET_WM_WINDOW_OPACITY, which a compositing manager applies to the whole
//                     window; without one the window's picture is scaled by the opacity instead.
// Owner thread only.
#pragma once

#include "platform/window/window_object.h"

namespace platform::win {

// Sets or clears the no-activation hints from the window's current extended style.
void ApplyActivationHints(WindowObject& window);
// Publishes the window's constant opacity (255 removes the property).
void ApplyOpacityProperty(WindowObject& window, BYTE opacity);
// The opacity the program must apply to the window's picture itself: the constant opacity when
// no compositing manager applies the property, else 255.
BYTE PictureOpacity(WindowObject& window, BYTE opacity);

}  // namespace platform::win
