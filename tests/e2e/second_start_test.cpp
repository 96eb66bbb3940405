// Starting the launcher while it runs, on a private X server: the second process writes its debug
// line and ends with 0, and the running launcher's main window, which another window had covered,
// is raised above it and has the input focus; without a window manager, and under IceWM, which
// the player's desktop stands for here. Both are the real executable, from scratch home folders;
// as root in a network namespace of its own, so the package service's port answers nothing (the
// first launcher then shows its message and waits with its window open).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/program.h"
#include "tests/support/private_network.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/waitable_log.h"
#include "tests/support/xvfb_server.h"
// Last: Xlib's macros.
#include "tests/support/x_stacking.h"

#include <X11/Xatom.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kLauncher = QELD_LAUNCHER_PATH;

class SecondStart : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing_support::EnterPrivateNetwork(); }

  void SetUp() override {
    // A window may go while the test looks at it (the window manager's own come and go): its error
    // must not end the test, which would leave the programs it started running.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    display_ = XOpenDisplay(server_.display().c_str());
    ASSERT_NE(display_, nullptr);
    for (const char* folder : {"home", "data", "config", "cache", "runtime", "disk"})
      fs::create_directories(scratch_ / folder);
    fs::permissions(scratch_ / "runtime", fs::perms::owner_all);
    environment_ = {
        {"PATH", "/usr/bin:/bin"},
        {"DISPLAY", server_.display()},
        {"HOME", (scratch_ / "home").string()},
        {"XDG_DATA_HOME", (scratch_ / "data").string()},
        {"XDG_CONFIG_HOME", (scratch_ / "config").string()},
        {"XDG_CACHE_HOME", (scratch_ / "cache").string()},
        {"XDG_RUNTIME_DIR", (scratch_ / "runtime").string()},
        {"QELD_MOUNTINFO",
         scratch_.write("mountinfo", "30 1 8:0 / " + (scratch_ / "disk").string() + " rw - ext4 /dev/q rw\n").string()},
    };
  }
  void TearDown() override {
    if (display_) XCloseDisplay(display_);
  }

  // The mapped top-level window whose _NET_WM_PID is `pid`, or 0: among the window manager's
  // clients when one runs, else among the root's children.
  ::Window shownBy(pid_t pid) {
    std::vector<::Window> windows = windowList("_NET_CLIENT_LIST");
    if (windows.empty()) windows = testing_support::StackingOrder(display_);
    for (::Window w : windows) {
      XWindowAttributes attributes{};
      if (pidOf(w) == pid && XGetWindowAttributes(display_, w, &attributes) && attributes.map_state == IsViewable)
        return w;
    }
    return 0;
  }

  bool stackedAbove(::Window upper, ::Window lower) { return testing_support::StackedAbove(display_, upper, lower); }

  // A property of 32-bit items of `w` (the root window by default).
  std::vector<unsigned long> items(const char* property, Atom type, ::Window w = 0) {
    Atom actual;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display_, w ? w : DefaultRootWindow(display_), XInternAtom(display_, property, False), 0,
                           4096, False, type, &actual, &format, &count, &after, &data) == Success &&
        data && format == 32)
      values.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
    if (data) XFree(data);
    return values;
  }
  std::vector<::Window> windowList(const char* property) {
    const auto values = items(property, XA_WINDOW);
    return {values.begin(), values.end()};
  }
  pid_t pidOf(::Window w) {
    const auto pid = items("_NET_WM_PID", XA_CARDINAL, w);
    return pid.size() == 1 ? static_cast<pid_t>(pid[0]) : 0;
  }

  // The root's child that holds `w`: a window manager's frame, or `w` itself.
  ::Window frameOf(::Window w) {
    for (;;) {
      ::Window root, parent, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(display_, w, &root, &parent, &children, &count)) return w;
      if (children) XFree(children);
      if (parent == root) return w;
      w = parent;
    }
  }

  // The first launcher shows its main window; another program's window over the whole screen then
  // hides it and takes the focus. The main window, or 0 when that did not come about.
  ::Window coveredLauncher(testing_support::Program& first, ::Window& cover) {
    if (!first.started()) return 0;
    ::Window main = 0;
    if (!testing_support::eventually([&] { return (main = shownBy(first.pid())) != 0; })) return 0;
    const bool managed = !windowList("_NET_CLIENT_LIST").empty();
    cover = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1280, 1024, 0, 0, 0x336699);
    XMapWindow(display_, cover);
    XSync(display_, False);
    if (!managed) {
      XSetInputFocus(display_, cover, RevertToParent, CurrentTime);
      XSync(display_, False);
      return main;
    }
    // The window manager activates the cover as a click on its task bar button would have it.
    if (!testing_support::eventually([&] {
          const auto clients = windowList("_NET_CLIENT_LIST");
          return std::find(clients.begin(), clients.end(), cover) != clients.end();
        }))
      return 0;
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = cover;
    request.xclient.message_type = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
    request.xclient.format = 32;
    request.xclient.data.l[0] = 2;  // from a task bar
    XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &request);
    XSync(display_, False);
    if (!testing_support::eventually([&] { return windowList("_NET_ACTIVE_WINDOW") == std::vector{cover}; })) return 0;
    return main;
  }

  // Starts the launcher again: it ends at once with 0, having opened no window of its own.
  void startAgain() {
    testing_support::Program second({kLauncher}, environment_, scratch_ / "second.txt");
    ASSERT_TRUE(second.started());
    const std::optional<int> code = second.wait(30s);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
    const std::string said = testing_support::ReadFile(scratch_ / "second.txt");
    EXPECT_NE(said.find("微端正在运行\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("OnClose"), std::string::npos) << said;
  }

  testing_support::XvfbServer server_{"1280x1024x24"};
  Display* display_ = nullptr;
  testing_support::ScratchDir scratch_;
  std::map<std::string, std::string> environment_;
};

TEST_F(SecondStart, RaisesTheRunningLaunchersWindowWithoutWindowManager) {
  testing_support::Program first({kLauncher}, environment_, scratch_ / "first.txt");
  ::Window cover = 0;
  const ::Window main = coveredLauncher(first, cover);
  ASSERT_NE(main, 0u) << testing_support::ReadFile(scratch_ / "first.txt");
  ASSERT_TRUE(stackedAbove(cover, main));

  startAgain();
  EXPECT_TRUE(testing_support::eventually([&] { return stackedAbove(main, cover); }));
  EXPECT_TRUE(testing_support::eventually([&] { return testing_support::FocusedWindow(display_) == main; }));
  EXPECT_FALSE(first.wait(0ms).has_value());  // the running launcher goes on
}

TEST_F(SecondStart, HasTheWindowManagerActivateTheRunningLaunchersWindow) {
  testing_support::Program windowManager({"/usr/bin/icewm"}, environment_, scratch_ / "icewm.txt");
  ASSERT_TRUE(windowManager.started());
  ASSERT_TRUE(testing_support::eventually([&] { return !items("_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty(); }))
      << testing_support::ReadFile(scratch_ / "icewm.txt");
  testing_support::Program first({kLauncher}, environment_, scratch_ / "first.txt");
  ::Window cover = 0;
  const ::Window main = coveredLauncher(first, cover);
  ASSERT_NE(main, 0u) << testing_support::ReadFile(scratch_ / "first.txt");
  ASSERT_TRUE(testing_support::eventually([&] { return stackedAbove(frameOf(cover), frameOf(main)); }));

  startAgain();
  EXPECT_TRUE(testing_support::eventually([&] { return windowList("_NET_ACTIVE_WINDOW") == std::vector{main}; }));
  EXPECT_TRUE(testing_support::eventually([&] { return stackedAbove(frameOf(main), frameOf(cover)); }));
  EXPECT_FALSE(first.wait(0ms).has_value());
}

}  // namespace
