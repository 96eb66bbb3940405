// X properties for activation and whole-window opacity (see window_hints.h).
#include "platform/window/window_hints.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <memory>

#include "platform/window/styles.h"
#include "platform/x11/connection.h"

namespace platform::win {
namespace {

// Only top-level windows on a live connection get these properties; the calls below do nothing
// otherwise.
bool usable(const WindowObject& w) { return !w.isChild() && w.connection && !w.connection->lost(); }

Atom atom(WindowObject& w, const char* name) { return XInternAtom(w.connection->display(), name, False); }

}  // namespace

void ApplyActivationHints(WindowObject& w) {
  if (!usable(w)) return;
  bool noActivate;
  {
    // Only reading the style needs the window lock; the X calls run after it is released.
    std::lock_guard lock(w.mutex);
    noActivate = (w.exStyle & WS_EX_NOACTIVATE) != 0;
  }
  Display* d = w.connection->display();
  // Other hints (state, icon) stay as they are.
  std::unique_ptr<XWMHints, int (*)(void*)> current(XGetWMHints(d, w.xid), XFree);
  // A window without WM_HINTS starts from an all-zero structure, so only the input hint is set.
  XWMHints hints = current ? *current : XWMHints{};
  hints.flags |= InputHint;
  hints.input = noActivate ? False : True;
  XSetWMHints(d, w.xid, &hints);
  const Atom userTime = atom(w, "_NET_WM_USER_TIME");
  if (noActivate) {
    long zero = 0;
    XChangeProperty(d, w.xid, userTime, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&zero), 1);
  } else {
    XDeleteProperty(d, w.xid, userTime);
  }
  // Flushed so the requests reach the server now rather than with later output.
  XFlush(d);
}

void ApplyOpacityProperty(WindowObject& w, BYTE opacity) {
  if (!usable(w)) return;
  Display* d = w.connection->display();
  const Atom property = atom(w, "_NET_WM_WINDOW_OPACITY");
  if (opacity == 255) {
    XDeleteProperty(d, w.xid, property);
  } else {
    // The property spans 0 to 0xFFFFFFFF: each step of the byte is 0x01010101.
    unsigned long value = static_cast<unsigned long>(opacity) * 0x01010101ul;
    XChangeProperty(d, w.xid, property, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&value), 1);
  }
  XFlush(d);
}

BYTE PictureOpacity(WindowObject& w, BYTE opacity) {
  // With a compositing manager running, the manager applies the property, so the picture stays at
  // full opacity; without one, the program must scale the picture by the opacity itself.
  if (opacity == 255 || !usable(w)) return opacity;
  return w.connection->compositorRunning() ? 255 : opacity;
}

}  // namespace platform::win
