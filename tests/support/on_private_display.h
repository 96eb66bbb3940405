// A test suite on a private X server (private_display_suite.h) whose tests each have a connection
// of their own to read what the server holds and the screen shows.
// Include this header after every other: it brings in Xlib, whose macros (None, Bool, Status ...)
// would clash with the headers after it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/window/window.h"
#include "tests/support/private_display_suite.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testing_support {

class OnPrivateDisplay : public PrivateDisplaySuite {
 protected:
  void SetUp() override {
    x_ = XOpenDisplay(PrivateDisplay().display().c_str());
    ASSERT_NE(x_, nullptr);
  }
  void TearDown() override {
    if (x_) XCloseDisplay(x_);
  }

  // The colour the screen shows at a client point of the window (0x00RRGGBB).
  std::uint32_t ScreenAt(HWND hwnd, POINT client) {
    ClientToScreen(hwnd, &client);
    XSync(x_, False);
    XImage* image = XGetImage(x_, DefaultRootWindow(x_), client.x, client.y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0xDEADBEEF;
    const auto pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
  }

  Display* x_ = nullptr;
};

}  // namespace testing_support
