// Internal: steps shared by the window calls (all on the owner thread unless said otherwise).
#pragma once

#include "platform/window/window_object.h"

namespace platform::win {

// Asks the window procedure for its size limits and passes them to the window manager.
void RefreshSizeLimits(const WindowPtr& window);
// Applies style-dependent X properties (decorations) of a top-level window.
void ApplyFrameStyle(const WindowPtr& window);
// Moves the window; sends WM_MOVE/WM_SIZE when they changed. Coordinates as in WindowObject::rect.
void PlaceWindow(const WindowPtr& window, RECT rect, bool fromServer);
// Focus bookkeeping with WM_KILLFOCUS/WM_SETFOCUS, and activation with WM_NCACTIVATE/WM_ACTIVATE.
void ChangeFocus(ThreadQueue& queue, HWND to);
void ChangeActive(ThreadQueue& queue, HWND to, bool requestXFocus);
// Starts moving a top-level window with the pointer (a caption press at a screen point).
void StartCaptionDrag(const WindowPtr& window, POINT screenPoint, LRESULT hit);
// Shows the window's picture on screen again after it was mapped or exposed.
void RepaintFromPicture(const WindowPtr& window, const RECT& area);

// The monitor's work area (_NET_WORKAREA, else the screen) of the connection.
RECT WorkArea(x11::Connection& connection);

}  // namespace platform::win
