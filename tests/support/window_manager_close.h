// What a window manager sends when the player closes a window (its close button, Alt+F4): a
// WM_PROTOCOLS client message carrying WM_DELETE_WINDOW, through a connection of the test's own
// to $DISPLAY. Include it after the platform's headers (Xlib's macros).
#pragma once

#include "tests/support/server_pixels.h"

namespace testing_support {

inline bool CloseLikeAWindowManager(HWND hwnd) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = XidOf(hwnd);
  event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(d, XidOf(hwnd), False, NoEventMask, &event);
  XSync(d, False);
  XCloseDisplay(d);
  return sent != 0;
}

}  // namespace testing_support
