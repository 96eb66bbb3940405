// The one monitor: the X screen, with the work area a window manager publishes.
#include "platform/window/monitor.h"

#include <X11/Xatom.h>

#include "platform/window/window.h"
#include "platform/window/window_internal.h"
#include "platform/x11/connection.h"

using namespace platform::win;

namespace platform::win {

// Reads the first four CARDINALs of _NET_WORKAREA on the root window (x, y, width, height) and
// turns them into edges. For example, 0, 28, 1920, 1052 becomes {0, 28, 1920, 1080}. Without the
// property, the whole screen is the work area.
RECT WorkArea(x11::Connection& c) {
  RECT screen{0, 0, c.screenWidth(), c.screenHeight()};
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  RECT work = screen;
  if (XGetWindowProperty(c.display(), c.root(), c.atoms().netWorkArea, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) == Success &&
      data && format == 32 && count >= 4) {
    // Xlib returns format-32 property data as an array of long.
    auto* v = reinterpret_cast<long*>(data);
    work = RECT{static_cast<LONG>(v[0]), static_cast<LONG>(v[1]), static_cast<LONG>(v[0] + v[2]),
                static_cast<LONG>(v[1] + v[3])};
  }
  if (data) XFree(data);
  return work;
}

}  // namespace platform::win

namespace {
// The only handle this layer hands out, and the only one GetMonitorInfoW accepts.
const HMONITOR kScreenMonitor = reinterpret_cast<HMONITOR>(1);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  if (!ThreadQueue::Current().display()) return nullptr;
  // Only MONITOR_DEFAULTTONULL checks the window. Every other flag answers with the screen.
  if (flags == MONITOR_DEFAULTTONULL && !IsWindow(hwnd)) return nullptr;
  return kScreenMonitor;
}

HMONITOR MonitorFromPoint(POINT, DWORD) { return ThreadQueue::Current().display() ? kScreenMonitor : nullptr; }

BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info) {
  platform::x11::Connection* c = ThreadQueue::Current().display();
  if (!c || monitor != kScreenMonitor || !info) return FALSE;
  info->rcMonitor = RECT{0, 0, c->screenWidth(), c->screenHeight()};
  // The work area is read again on each call, so changes published by the window manager show up
  // at once.
  info->rcWork = WorkArea(*c);
  info->dwFlags = MONITORINFOF_PRIMARY;
  return TRUE;
}
