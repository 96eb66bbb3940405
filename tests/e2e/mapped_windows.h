// The launcher's windows as a player and a task bar see them, through connections of the test's
// own to the display. A process's windows are its top-level windows whose _NET_WM_PID names it.
//   of(pid)      the windows mapped now, each as "WIDTHxHEIGHT", in stacking order;
//   shownBy(pid) every window that was mapped while the object lived, with what a task bar read
//                from it the moment it was mapped: size, title, WM_CLASS and _NET_WM_ICON's sizes.
// Make it before the process starts, so that its first window is seen too.
// Include it after every other header: Xlib's macros.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/waitable_log.h"

namespace testing_support {

// One window as it was when it was mapped.
struct ShownWindow {
  pid_t pid = 0;
  std::string size, title, wmClass;      // "WIDTHxHEIGHT", WM_NAME, "res_name/res_class"
  std::vector<unsigned long> iconSizes;  // the width of each image in _NET_WM_ICON
};

class MappedWindows {
 public:
  explicit MappedWindows(const std::string& display)
      : display_(openQuietly(display)), watcher_([this, display] { watch(display); }) {
    testing_support::eventually([&] { return watching_.load() || watchFailed_.load(); }, std::chrono::seconds(20));
  }
  ~MappedWindows() {
    stop_ = true;
    watcher_.join();
    if (display_) XCloseDisplay(display_);
  }
  MappedWindows(const MappedWindows&) = delete;
  MappedWindows& operator=(const MappedWindows&) = delete;

  bool ok() const { return display_ != nullptr && watching_; }

  std::vector<std::string> of(pid_t pid) const {
    std::vector<std::string> found;
    if (!display_) return found;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return found;
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes attributes{};
      if (pidOf(display_, children[i]) == pid && XGetWindowAttributes(display_, children[i], &attributes) &&
          attributes.map_state == IsViewable)
        found.push_back(std::to_string(attributes.width) + "x" + std::to_string(attributes.height));
    }
    if (children) XFree(children);
    return found;
  }

  std::vector<ShownWindow> shownBy(pid_t pid) const {
    std::lock_guard lock(mutex_);
    std::vector<ShownWindow> found;
    for (const auto& window : shown_)
      if (window.pid == pid) found.push_back(window);
    return found;
  }

 private:
  static Display* openQuietly(const std::string& name) {
    // A window may go while it is being looked at: its error must not end the test.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    return XOpenDisplay(name.c_str());
  }

  // The values of a 32-bit CARDINAL property (nothing when the window has none).
  static std::vector<unsigned long> cardinals(Display* d, ::Window w, const char* property) {
    std::vector<unsigned long> values;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, XInternAtom(d, property, False), 0, 1 << 24, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 32)
      values.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
    if (data) XFree(data);
    return values;
  }
  static pid_t pidOf(Display* d, ::Window w) {
    const auto pid = cardinals(d, w, "_NET_WM_PID");
    return pid.size() == 1 ? static_cast<pid_t>(pid[0]) : 0;
  }

  static ShownWindow read(Display* d, ::Window w) {
    ShownWindow seen;
    seen.pid = pidOf(d, w);
    if (XWindowAttributes attributes{}; XGetWindowAttributes(d, w, &attributes))
      seen.size = std::to_string(attributes.width) + "x" + std::to_string(attributes.height);
    if (char* title = nullptr; XFetchName(d, w, &title) && title) {
      seen.title = title;
      XFree(title);
    }
    if (XClassHint hint{}; XGetClassHint(d, w, &hint)) {
      seen.wmClass = std::string(hint.res_name ? hint.res_name : "") + "/" + (hint.res_class ? hint.res_class : "");
      if (hint.res_name) XFree(hint.res_name);
      if (hint.res_class) XFree(hint.res_class);
    }
    const auto icon = cardinals(d, w, "_NET_WM_ICON");
    for (std::size_t at = 0; at + 2 <= icon.size(); at += 2 + icon[at] * icon[at + 1])
      seen.iconSizes.push_back(icon[at]);
    return seen;
  }

  // On its own connection: every top-level window that is mapped, read at once.
  void watch(const std::string& name) {
    Display* d = XOpenDisplay(name.c_str());
    if (!d) {
      watchFailed_ = true;
      return;
    }
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);
    watching_ = true;
    while (!stop_) {
      if (!XPending(d)) {
        pollfd fd{ConnectionNumber(d), POLLIN, 0};
        poll(&fd, 1, 50);
        continue;
      }
      XEvent event;
      XNextEvent(d, &event);
      if (event.type != MapNotify) continue;
      ShownWindow seen = read(d, event.xmap.window);
      std::lock_guard lock(mutex_);
      shown_.push_back(seen);
    }
    XCloseDisplay(d);
  }

  Display* display_;
  std::atomic<bool> watching_ = false, watchFailed_ = false, stop_ = false;
  mutable std::mutex mutex_;
  std::vector<ShownWindow> shown_;
  std::thread watcher_;  // last: it starts once everything above is made
};

}  // namespace testing_support
