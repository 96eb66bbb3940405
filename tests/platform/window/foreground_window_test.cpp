// Another client's window brought to the front, on a private X server: without a window manager it
// is raised above the windows that covered it and takes the input focus; where a window manager
// announces _NET_ACTIVE_WINDOW, the request goes to it instead, as a task bar sends it. And
// another client's minimised window is told by its WM_STATE.
#include <gtest/gtest.h>

#include <vector>

#include "platform/window/window.h"
#include "tests/support/waitable_log.h"
// Last: they bring in Xlib.
#include "tests/support/on_private_display.h"
#include "tests/support/x_stacking.h"

#include <X11/Xatom.h>

namespace {

using testing_support::FocusedWindow;

::Window xidOf(HWND hwnd) { return static_cast<::Window>(reinterpret_cast<std::uintptr_t>(hwnd) & 0xFFFFFFFFu); }

// Windows of another program: made through a client of the test's own, not the platform layer's.
class OtherClient : public testing_support::OnPrivateDisplay {
 protected:
  void TearDown() override {
    for (::Window w : windows_) XDestroyWindow(x_, w);
    XDeleteProperty(x_, DefaultRootWindow(x_), XInternAtom(x_, "_NET_SUPPORTED", False));
    OnPrivateDisplay::TearDown();
  }

  ::Window map(const char* wmClass, int x) {
    ::Window w = XCreateSimpleWindow(x_, DefaultRootWindow(x_), x, 10, 200, 150, 0, 0, 0xFFFFFF);
    XClassHint hint{const_cast<char*>(wmClass), const_cast<char*>(wmClass)};
    XSetClassHint(x_, w, &hint);
    XMapWindow(x_, w);
    XSync(x_, False);
    windows_.push_back(w);
    return w;
  }

  bool stackedAbove(::Window upper, ::Window lower) { return testing_support::StackedAbove(x_, upper, lower); }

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
  EXPECT_TRUE(testing_support::eventually([&] { return FocusedWindow(x_) == wanted; }));
}

TEST_F(OtherClient, WithWindowManagerItIsAskedToActivateTheWindow) {
  // A window manager's announcement, and its ear on the root window.
  const Atom active = XInternAtom(x_, "_NET_ACTIVE_WINDOW", False);
  XChangeProperty(x_, DefaultRootWindow(x_), XInternAtom(x_, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&active), 1);
  XSelectInput(x_, DefaultRootWindow(x_), SubstructureNotifyMask);
  const ::Window wanted = map("wanted-program", 10);
  const ::Window cover = map("covering-program", 50);

  EXPECT_TRUE(SetForegroundWindow(FindWindowExW(nullptr, nullptr, L"wanted-program", nullptr)));
  XEvent event{};
  bool asked = false;
  ASSERT_TRUE(testing_support::eventually([&] {
    while (!asked && XCheckTypedEvent(x_, ClientMessage, &event)) asked = event.xclient.message_type == active;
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
  const Atom wmState = XInternAtom(x_, "WM_STATE", False);
  for (long state : {static_cast<long>(IconicState), static_cast<long>(NormalState)}) {
    const long value[2] = {state, 0};
    XChangeProperty(x_, w, wmState, wmState, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(value), 2);
    XSync(x_, False);
    EXPECT_EQ(IsIconic(hwnd), state == IconicState) << state;
  }
}

}  // namespace
