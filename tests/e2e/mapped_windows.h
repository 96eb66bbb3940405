// The launcher's windows as a player sees them: the top-level windows of one process (found by
// their _NET_WM_PID) that are mapped on the display, each as "WIDTHxHEIGHT", in stacking order.
// Include it after every other header: Xlib's macros.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

class MappedWindows {
 public:
  explicit MappedWindows(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
    // A window may go while it is being looked at: its error must not end the test.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    if (display_) pidAtom_ = XInternAtom(display_, "_NET_WM_PID", False);
  }
  ~MappedWindows() {
    if (display_) XCloseDisplay(display_);
  }
  MappedWindows(const MappedWindows&) = delete;
  MappedWindows& operator=(const MappedWindows&) = delete;

  bool ok() const { return display_ != nullptr; }

  std::vector<std::string> of(pid_t pid) const {
    std::vector<std::string> found;
    if (!display_) return found;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return found;
    for (unsigned i = 0; i < count; ++i) {
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      const bool ours = XGetWindowProperty(display_, children[i], pidAtom_, 0, 1, False, XA_CARDINAL, &type, &format,
                                           &items, &after, &data) == Success &&
                        data && format == 32 && items == 1 &&
                        static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
      if (data) XFree(data);
      XWindowAttributes attributes{};
      if (ours && XGetWindowAttributes(display_, children[i], &attributes) && attributes.map_state == IsViewable)
        found.push_back(std::to_string(attributes.width) + "x" + std::to_string(attributes.height));
    }
    if (children) XFree(children);
    return found;
  }

 private:
  Display* display_;
  Atom pidAtom_ = 0;
};

}  // namespace testing_support
