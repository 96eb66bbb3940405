// A test suite on a private X server (xvfb_server.h): the server lives as long as the suite,
// and each test has a connection of its own to read what the server holds and the screen shows.
// Include this header after every other: it brings in Xlib, whose macros (None, Bool, Status ...)
// would clash with the headers after it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/window/window.h"
#include "tests/platform/support/xvfb_server.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace skin_testing {

class OnPrivateDisplay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { display_ = new testing_support::XvfbServer(); }
  static void TearDownTestSuite() {
    delete display_;
    display_ = nullptr;
  }
  void SetUp() override {
    x_ = XOpenDisplay(display_->display().c_str());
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

  inline static testing_support::XvfbServer* display_ = nullptr;
  Display* x_ = nullptr;
};

}  // namespace skin_testing
