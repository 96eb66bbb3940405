// Keyboard focus and activation, kept per thread, with the X input focus following the active
// top-level window.
#include <X11/Xlib.h>

#include "platform/window/window.h"
#include "platform/window/window_internal.h"
#include "platform/window/window_object.h"
#include "platform/x11/connection.h"

using namespace platform::win;

namespace platform::win {

void ChangeFocus(ThreadQueue& queue, HWND to) {
  HWND from = queue.focus;
  if (from == to) return;
  queue.focus = to;
  if (WindowPtr f = FindWindowObject(from)) CallProc(*f, WM_KILLFOCUS, reinterpret_cast<WPARAM>(to), 0);
  if (WindowPtr t = FindWindowObject(to); t && queue.focus == to)
    CallProc(*t, WM_SETFOCUS, reinterpret_cast<WPARAM>(from), 0);
}

void ChangeActive(ThreadQueue& queue, HWND to, bool requestXFocus) {
  WindowPtr target = FindWindowObject(to);
  if (requestXFocus && target && (GetWindowLongW(to, GWL_EXSTYLE) & static_cast<LONG>(WS_EX_NOACTIVATE)))
    requestXFocus = false;  // such a window takes no X input focus (its WM_HINTS say so)
  if (requestXFocus && target && target->connection && !target->connection->lost()) {
    XWindowAttributes attributes{};
    Display* d = target->connection->display();
    x11::ErrorTrap trap(d);
    if (XGetWindowAttributes(d, target->xid, &attributes) && attributes.map_state == IsViewable)
      XSetInputFocus(d, target->xid, RevertToParent, CurrentTime);
    else
      target->activateOnMap = true;
  }
  HWND from = queue.active;
  if (from == to) return;
  queue.active = to;
  if (WindowPtr f = FindWindowObject(from)) {
    CallProc(*f, WM_NCACTIVATE, FALSE, 0);
    CallProc(*f, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(to));
  }
  if (target) {
    CallProc(*target, WM_NCACTIVATE, TRUE, 0);
    CallProc(*target, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(from));
    if (queue.active == to && !(queue.focus && (queue.focus == to || IsChild(to, queue.focus)))) ChangeFocus(queue, to);
  } else if (queue.focus) {
    ChangeFocus(queue, nullptr);
  }
}

}  // namespace platform::win

HWND GetFocus() { return ThreadQueue::Current().focus; }
HWND GetActiveWindow() { return ThreadQueue::Current().active; }

HWND SetFocus(HWND hwnd) {
  ThreadQueue& queue = ThreadQueue::Current();
  HWND previous = queue.focus;
  if (!hwnd) {
    ChangeFocus(queue, nullptr);
    return previous;
  }
  WindowPtr w = FindWindowObject(hwnd);
  if (!w || !w->thread->isCurrent()) return nullptr;  // focus is per thread
  WindowPtr top = TopLevelOf(w);
  if (queue.active != top->hwnd) ChangeActive(queue, top->hwnd, true);
  ChangeFocus(queue, hwnd);
  return previous;
}

HWND SetActiveWindow(HWND hwnd) {
  ThreadQueue& queue = ThreadQueue::Current();
  HWND previous = queue.active;
  WindowPtr w = FindWindowObject(hwnd);
  if (!w || !w->thread->isCurrent()) return nullptr;
  ChangeActive(queue, TopLevelOf(w)->hwnd, true);
  return previous;
}

BOOL BringWindowToTop(HWND hwnd) {
  WindowPtr w = FindWindowObject(hwnd);
  if (!w) return FALSE;
  return static_cast<BOOL>(RunOnOwner(w, [w]() -> LRESULT {
    if (!w->connection || w->connection->lost()) return FALSE;
    XRaiseWindow(w->connection->display(), TopLevelOf(w)->xid);
    XFlush(w->connection->display());
    return TRUE;
  }));
}

namespace {

// Another client's top-level window: the window manager is asked to activate it (raising it and
// showing it again if it is minimised), as a task bar asks; the request comes from the player's
// own action (starting the program again), which is the task bar's standing, so a window manager
// that keeps programs from taking the focus lets it through. Without a window manager it is
// raised and given the input focus directly.
void ActivateForeignWindow(platform::x11::Connection& c, ::Window xid) {
  Display* d = c.display();
  if (c.windowManagerSupports(c.atoms().netActiveWindow)) {
    constexpr long kSourceTaskBar = 2;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = xid;
    event.xclient.message_type = c.atoms().netActiveWindow;
    event.xclient.format = 32;
    event.xclient.data.l[0] = kSourceTaskBar;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, c.root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  } else {
    XRaiseWindow(d, xid);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(d, xid, &attributes) && attributes.map_state == IsViewable)
      XSetInputFocus(d, xid, RevertToParent, CurrentTime);
  }
  XSync(d, False);  // done before the caller goes on, which may be to end the process
}

}  // namespace

BOOL SetForegroundWindow(HWND hwnd) {
  WindowPtr w = FindWindowObject(hwnd);
  if (!w) return WithForeignWindow(hwnd, ActivateForeignWindow) ? TRUE : FALSE;
  BringWindowToTop(hwnd);
  return static_cast<BOOL>(RunOnOwner(w, [w]() -> LRESULT {
    ChangeActive(ThreadQueue::Current(), TopLevelOf(w)->hwnd, true);
    return TRUE;
  }));
}
