// Starting the launcher while it runs, on a private X server: the second process writes its debug
// line and ends with 0, and the running launcher's main window, which another window had covered,
// is raised above it and has the input focus. Both are the real executable, from scratch home
// folders; as root in a network namespace of its own, so the package service's port answers
// nothing (the first launcher then shows its message and waits with its window open).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/program.h"
#include "tests/platform/support/xvfb_server.h"
#include "tests/support/private_network.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/waitable_log.h"
// Last: Xlib's macros.
#include "tests/platform/support/x_stacking.h"

#include <X11/Xatom.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kLauncher = std::string(QELD_BINARY_DIR) + "/app/qeld-launcher";

class SecondStart : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing_support::EnterPrivateNetwork(); }

  void SetUp() override {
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

  // The mapped top-level window whose _NET_WM_PID is `pid`, or 0.
  ::Window shownBy(pid_t pid) {
    for (::Window w : testing_support::StackingOrder(display_)) {
      XWindowAttributes attributes{};
      if (pidOf(w) == pid && XGetWindowAttributes(display_, w, &attributes) && attributes.map_state == IsViewable)
        return w;
    }
    return 0;
  }

  bool stackedAbove(::Window upper, ::Window lower) { return testing_support::StackedAbove(display_, upper, lower); }

  pid_t pidOf(::Window w) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    if (XGetWindowProperty(display_, w, XInternAtom(display_, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data && count == 1)
      pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return pid;
  }

  testing_support::XvfbServer server_{"1280x1024x24"};
  Display* display_ = nullptr;
  testing_support::ScratchDir scratch_;
  std::map<std::string, std::string> environment_;
};

TEST_F(SecondStart, BringsTheRunningLaunchersWindowToTheFront) {
  testing_support::Program first({kLauncher}, environment_, scratch_ / "first.txt");
  ASSERT_TRUE(first.started());
  ::Window main = 0;
  ASSERT_TRUE(testing_support::eventually([&] { return (main = shownBy(first.pid())) != 0; }))
      << testing_support::ReadFile(scratch_ / "first.txt");

  // Another program's window over the whole screen hides the launcher.
  ::Window cover = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1280, 1024, 0, 0, 0x336699);
  XMapWindow(display_, cover);
  XSetInputFocus(display_, cover, RevertToParent, CurrentTime);
  XSync(display_, False);
  ASSERT_TRUE(stackedAbove(cover, main));

  testing_support::Program second({kLauncher}, environment_, scratch_ / "second.txt");
  ASSERT_TRUE(second.started());
  const std::optional<int> code = second.wait(30s);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
  const std::string said = testing_support::ReadFile(scratch_ / "second.txt");
  EXPECT_NE(said.find("微端正在运行\n"), std::string::npos) << said;
  EXPECT_EQ(said.find("OnClose"), std::string::npos) << said;  // it opened no window of its own

  EXPECT_TRUE(testing_support::eventually([&] { return stackedAbove(main, cover); }));
  EXPECT_TRUE(testing_support::eventually([&] { return testing_support::FocusedWindow(display_) == main; }));
  EXPECT_FALSE(first.wait(0ms).has_value());  // the running launcher goes on
  XDestroyWindow(display_, cover);
}

}  // namespace
