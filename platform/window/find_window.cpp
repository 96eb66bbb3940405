// FindWindowExW: the top-level windows of every client on the display, by class and title.
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include "platform/codepage/codepage.h"
#include "platform/window/window.h"
#include "platform/window/window_object.h"
#include "platform/x11/connection.h"

using namespace platform::win;

namespace {

// Top-level client windows: the window manager's list when it keeps one, else the root's children.
std::vector<::Window> topLevelWindows(platform::x11::Connection& c) {
  std::vector<::Window> windows;
  Atom type;
  int format;
  unsigned long count = 0, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(c.display(), c.root(), c.atoms().netClientList, 0, 65536, False, XA_WINDOW, &type, &format,
                         &count, &after, &data) == Success &&
      data && format == 32 && count > 0) {
    auto* list = reinterpret_cast<unsigned long*>(data);
    windows.assign(list, list + count);
  }
  if (data) XFree(data);
  if (!windows.empty()) return windows;
  ::Window root, parent;
  ::Window* children = nullptr;
  unsigned n = 0;
  if (XQueryTree(c.display(), c.root(), &root, &parent, &children, &n) && children) {
    windows.assign(children, children + n);
    XFree(children);
  }
  return windows;
}

// Our own windows by the class they were created with (all of them share one WM_CLASS); other
// clients' windows by either part of their WM_CLASS.
bool classMatches(Display* d, ::Window w, HWND hwnd, const std::string& wanted) {
  if (WindowPtr own = FindWindowObject(hwnd)) return own->cls && platform::ToUtf8(own->cls->name) == wanted;
  XClassHint hint{};
  if (!XGetClassHint(d, w, &hint)) return false;
  bool match = (hint.res_class && wanted == hint.res_class) || (hint.res_name && wanted == hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  if (hint.res_name) XFree(hint.res_name);
  return match;
}

}  // namespace

HWND FindWindowExW(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName) {
  if (parent) return nullptr;  // only top-level windows are searched
  platform::x11::Connection* c = ThreadQueue::Current().display();
  if (!c) return nullptr;
  Display* d = c->display();
  const int tag = ServerTag(DisplayString(d));
  const std::string wantedClass = className && !IS_INTRESOURCE(className) ? platform::ToUtf8(className) : "";
  const std::string wantedTitle = windowName ? platform::ToUtf8(windowName) : "";
  std::vector<::Window> windows = topLevelWindows(*c);
  bool started = childAfter == nullptr;
  platform::x11::ErrorTrap trap(d);  // windows may vanish while we look
  for (::Window w : windows) {
    if (!started) {
      started = MakeHwnd(tag, w) == childAfter;
      continue;
    }
    if (!wantedClass.empty() && !classMatches(d, w, MakeHwnd(tag, w), wantedClass)) continue;
    if (windowName) {
      std::string title = platform::x11::ReadTextProperty(d, w, c->atoms().netWmName, c->atoms().utf8String);
      if (title.empty()) title = platform::x11::ReadTextProperty(d, w, XA_WM_NAME, c->atoms().utf8String);
      if (title != wantedTitle) continue;
    }
    return MakeHwnd(tag, w);
  }
  return nullptr;
}
