// Another client's window brought to the front, on a private X server: without a window manager it
// is raised above the windows that covered it and takes the input focus; where a window manager
// announces _NET_ACTIVE_WINDOW, the request goes to it instead, as a task bar sends it. And
// another client's minimised window is told by its WM_STATE.
#include <gtest/gtest.h>
// After gtest: Xlib defines None.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/window/window.h"
#include "tests/platform/support/xvfb_server.h"
#include "tests/support/waitable_log.h"

namespace {

class PrivateServer : public ::testing::Environment {
 public:
  void SetUp() override { server_ = std::make_unique<testing_support::XvfbServer>(); }
  void TearDown() override { server_.reset(); }

 private:
  std::unique_ptr<testing_support::XvfbServer> server_;
};
const auto* const kServer = ::testing::AddGlobalTestEnvironment(new PrivateServer);

::Window xidOf(HWND hwnd) { return static_cast<::Window>(reinterpret_cast<std::uintptr_t>(hwnd) & 0xFFFFFFFFu); }

// Windows of another program: a client of the test's own, not the platform layer's.
class OtherClient : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    for (::Window w : windows_) XDestroyWindow(display_, w);
    XDeleteProperty(display_, DefaultRootWindow(display_), XInternAtom(display_, "_NET_SUPPORTED", False));
    XCloseDisplay(display_);
  }

  ::Window map(const char* wmClass, int x) {
    ::Window w = XCreateSimpleWindow(display_, DefaultRootWindow(display_), x, 10, 200, 150, 0, 0, 0xFFFFFF);
    XClassHint hint{const_cast<char*>(wmClass), const_cast<char*>(wmClass)};
    XSetClassHint(display_, w, &hint);
    XMapWindow(display_, w);
    XSync(display_, False);
    windows_.push_back(w);
    return w;
  }

  // The root's children from bottom to top: where `lower` comes before `upper`.
  bool stackedAbove(::Window upper, ::Window lower) {
    XSync(display_, False);
    ::Window root, parent, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count);
    std::vector<::Window> order(children, children + count);
    if (children) XFree(children);
    auto at = [&](::Window w) { return std::find(order.begin(), order.end(), w) - order.begin(); };
    return at(upper) > at(lower);
  }

  ::Window focus() {
    ::Window focused = 0;
    int revert = 0;
    XGetInputFocus(display_, &focused, &revert);
    return focused;
  }

  Display* display_ = nullptr;
  std::vector<::Window> windows_;
};

TEST_F(OtherClient, WithoutWindowManagerTheWindowIsRaisedAndFocused) {
  const ::Window wanted = map("wanted-program", 10);
  const ::Window cover = map("covering-program", 50);
  ASSERT_TRUE(stackedAbove(cover, wanted));

  HWND found = FindWindowExW(nullptr, nullptr, L"wanted-program", nullptr);
  ASSERT_EQ(xidOf(found), wanted);
  EXPECT_TRUE(SetForegroundWindow(found));
  EXPECT_TRUE(testing_support::eventually([&] { return stackedAbove(wanted, cover); }));
  EXPECT_TRUE(testing_support::eventually([&] { return focus() == wanted; }));
}

TEST_F(OtherClient, WithWindowManagerItIsAskedToActivateTheWindow) {
  // A window manager's announcement, and its ear on the root window.
  const Atom active = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
  XChangeProperty(display_, DefaultRootWindow(display_), XInternAtom(display_, "_NET_SUPPORTED", False), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&active), 1);
  XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
  const ::Window wanted = map("wanted-program", 10);
  const ::Window cover = map("covering-program", 50);

  EXPECT_TRUE(SetForegroundWindow(FindWindowExW(nullptr, nullptr, L"wanted-program", nullptr)));
  XEvent event{};
  bool asked = false;
  ASSERT_TRUE(testing_support::eventually([&] {
    while (!asked && XCheckTypedEvent(display_, ClientMessage, &event)) asked = event.xclient.message_type == active;
    return asked;
  }));
  EXPECT_EQ(event.xclient.window, wanted);
  EXPECT_EQ(event.xclient.format, 32);
  EXPECT_EQ(event.xclient.data.l[0], 2);  // from a task bar: the player's own request
  // The window manager decides; the program does not restack the window itself.
  EXPECT_TRUE(stackedAbove(cover, wanted));
}

TEST_F(OtherClient, MinimisedIsReadFromWmState) {
  const ::Window w = map("wanted-program", 10);
  HWND hwnd = FindWindowExW(nullptr, nullptr, L"wanted-program", nullptr);
  ASSERT_EQ(xidOf(hwnd), w);
  EXPECT_FALSE(IsIconic(hwnd));  // no state at all: as a program without window manager has it
  const Atom wmState = XInternAtom(display_, "WM_STATE", False);
  for (long state : {static_cast<long>(IconicState), static_cast<long>(NormalState)}) {
    const long value[2] = {state, 0};
    XChangeProperty(display_, w, wmState, wmState, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(value), 2);
    XSync(display_, False);
    EXPECT_EQ(IsIconic(hwnd), state == IconicState) << state;
  }
}

}  // namespace
