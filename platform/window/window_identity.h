// What a task bar shows for a top-level window: its WM_CLASS, the same for every window of the
// program (platform::kApplicationId), and the application icon as _NET_WM_ICON in every size the
// executable carries.
#pragma once

#include <X11/Xlib.h>

namespace platform::x11 {
class Connection;
}

namespace platform::win {

// Starts decoding the icon on a thread of its own and returns at once, so that the first window
// finds it ready; SetWindowIdentity waits for what is left of it.
void PrepareWindowIdentity();

void SetWindowIdentity(platform::x11::Connection& connection, ::Window window);

}  // namespace platform::win
