// Window state: visibility, position, enabling, relations and text.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include "platform/codepage/codepage.h"
#include "platform/last_error.h"
#include "platform/window/layered_picture.h"
#include "platform/window/paint.h"
#include "platform/window/window.h"
#include "platform/window/window_internal.h"
#include "platform/window/window_picture.h"
#include "platform/x11/connection.h"

using namespace platform::win;
namespace x11 = platform::x11;

namespace platform::win {

// Top-level windows only. Starts from the work area and screen size, lets the procedure adjust
// them through WM_GETMINMAXINFO, keeps the track sizes for owner-thread use, and passes them to
// the window manager as WM_NORMAL_HINTS.
void RefreshSizeLimits(const WindowPtr& w) {
  if (w->isChild() || !w->connection || w->connection->lost()) return;
  RECT work = WorkArea(*w->connection);
  MINMAXINFO mmi{};
  mmi.ptMaxSize = POINT{work.right - work.left, work.bottom - work.top};
  mmi.ptMaxPosition = POINT{work.left, work.top};
  mmi.ptMinTrackSize = POINT{1, 1};
  mmi.ptMaxTrackSize = POINT{w->connection->screenWidth(), w->connection->screenHeight()};
  CallProc(*w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  w->minTrack = mmi.ptMinTrackSize;
  w->maxTrack = mmi.ptMaxTrackSize;
  XSizeHints hints{};
  hints.flags = PMinSize | PMaxSize | USPosition;
  // The minimum is at least 1 and the maximum at least the minimum. For example, a procedure
  // answering min {300,0} and max {200,500} gives hints of min 300x1 and max 300x500.
  hints.min_width = std::max<int>(1, mmi.ptMinTrackSize.x);
  hints.min_height = std::max<int>(1, mmi.ptMinTrackSize.y);
  hints.max_width = std::max<int>(hints.min_width, mmi.ptMaxTrackSize.x);
  hints.max_height = std::max<int>(hints.min_height, mmi.ptMaxTrackSize.y);
  XSetWMNormalHints(w->connection->display(), w->xid, &hints);
}

// Shows a window-manager frame only when both bits of WS_CAPTION are set. The style is copied
// under the mutex because other threads may write it.
void ApplyFrameStyle(const WindowPtr& w) {
  if (w->isChild() || !w->connection || w->connection->lost()) return;
  DWORD style;
  {
    std::lock_guard lock(w->mutex);
    style = w->style;
  }
  // The first field says that only the decorations field is given. The third field is that
  // decorations field: 1 for all, 0 for none.
  long motif[5] = {2 /* decorations given */, 0, (style & WS_CAPTION) == WS_CAPTION ? 1 : 0, 0, 0};
  XChangeProperty(w->connection->display(), w->xid, w->connection->atoms().motifWmHints,
                  w->connection->atoms().motifWmHints, 32, PropModeReplace, reinterpret_cast<unsigned char*>(motif), 5);
}

// Stores the new rectangle, then moves the X window unless the change came from the server, and
// then sends WM_SIZE and WM_MOVE for whatever changed. A reversed rectangle collapses to zero
// size, but X still gets at least 1. For example, {10,10,5,20} becomes {10,10,10,20}, a width of
// 0, and X gets 1x10.
void PlaceWindow(const WindowPtr& w, RECT r, bool fromServer) {
  r.right = std::max(r.right, r.left);
  r.bottom = std::max(r.bottom, r.top);
  RECT old;
  bool maximized;
  {
    std::lock_guard lock(w->mutex);
    old = w->rect;
    w->rect = r;
    maximized = w->maximized;
  }
  const bool sized = (old.right - old.left) != (r.right - r.left) || (old.bottom - old.top) != (r.bottom - r.top);
  const bool moved = old.left != r.left || old.top != r.top;
  if (!fromServer && (sized || moved) && w->connection && !w->connection->lost()) {
    XMoveResizeWindow(w->connection->display(), w->xid, r.left, r.top,
                      static_cast<unsigned>(std::max<LONG>(1, r.right - r.left)),
                      static_cast<unsigned>(std::max<LONG>(1, r.bottom - r.top)));
    XSync(w->connection->display(), False);  // other clients see the new place as soon as we return
  }
  if (sized) {
    // The whole client area is invalidated before WM_SIZE so that the next paint covers the new
    // size.
    InvalidateRect(w->hwnd, nullptr, TRUE);
    CallProc(*w, WM_SIZE, maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, MAKELPARAM(r.right - r.left, r.bottom - r.top));
  }
  if (moved) CallProc(*w, WM_MOVE, 0, MAKELPARAM(r.left, r.top));
}

}  // namespace platform::win

namespace {

void setState(const WindowPtr& w, bool* field, bool value) {
  std::lock_guard lock(w->mutex);
  *field = value;
}

// Returns whether the window was already visible. WM_SHOWWINDOW, the map and the invalidation
// happen only on the hidden-to-visible change, while activation is done even for an already
// visible window.
bool mapWindow(const WindowPtr& w, bool activate) {
  bool wasVisible;
  {
    std::lock_guard lock(w->mutex);
    wasVisible = w->visible;
    w->visible = true;
  }
  if (!wasVisible) {
    CallProc(*w, WM_SHOWWINDOW, TRUE, 0);
    CallProc(*w, WM_NCPAINT, 1, 0);  // no frame is drawn here, but the handler runs
    if (w->connection && !w->connection->lost()) {
      XMapWindow(w->connection->display(), w->xid);
      XSync(w->connection->display(), False);
    }
    InvalidateRect(w->hwnd, nullptr, TRUE);
  }
  if (activate && !w->isChild()) {
    ThreadQueue& queue = ThreadQueue::Current();
    ChangeActive(queue, w->hwnd, true);
  }
  return wasVisible;
}

// Runs on the owner thread: it drops that queue's activation and focus if they lie in this window
// or its descendants. A child's old rectangle is then repainted in its parent, which the child no
// longer covers.
void unmapWindow(const WindowPtr& w) {
  if (w->connection && !w->connection->lost()) {
    XUnmapWindow(w->connection->display(), w->xid);
    XSync(w->connection->display(), False);
  }
  ThreadQueue& queue = ThreadQueue::Current();
  if (queue.active == w->hwnd) ChangeActive(queue, nullptr, false);
  if (queue.focus && (queue.focus == w->hwnd || IsChild(w->hwnd, queue.focus))) ChangeFocus(queue, nullptr);
  if (w->parent) InvalidateRect(w->parent, &w->rect, TRUE);
}

// A minimised window keeps visible set. _NET_ACTIVE_WINDOW listed in _NET_SUPPORTED is taken as
// the sign of a window manager that can hold an icon.
void minimize(const WindowPtr& w) {
  if (w->minimized) return;
  setState(w, &w->minimized, true);
  setState(w, &w->visible, true);
  auto* c = w->connection;
  if (c && !c->lost()) {
    if (c->windowManagerSupports(c->atoms().netActiveWindow))
      XIconifyWindow(c->display(), w->xid, c->screen());
    else
      XUnmapWindow(c->display(), w->xid);  // no window manager to keep an icon: just go away
    XFlush(c->display());
  }
  ThreadQueue& queue = ThreadQueue::Current();
  if (queue.active == w->hwnd) ChangeActive(queue, nullptr, false);
  CallProc(*w, WM_SIZE, SIZE_MINIMIZED, 0);
}

// Clearing visible makes mapWindow treat the window as newly shown, so it resends WM_SHOWWINDOW,
// remaps and repaints. WM_SIZE then reports the kept rectangle, as maximised or restored.
void unminimize(const WindowPtr& w) {
  if (!w->minimized) return;
  setState(w, &w->minimized, false);
  setState(w, &w->visible, false);  // mapped again below
  mapWindow(w, false);
  RECT r = w->rect;
  CallProc(*w, WM_SIZE, w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, MAKELPARAM(r.right - r.left, r.bottom - r.top));
}

// normalRect is saved only when the window is not yet maximised, so a repeated maximise keeps the
// first normal rectangle. maximized is set before PlaceWindow so that its WM_SIZE carries
// SIZE_MAXIMIZED. For example, a work area of {0,32,1920,1080} left unchanged by the procedure
// gives the rectangle {0,32,1920,1080}.
void maximize(const WindowPtr& w) {
  if (w->isChild() || !w->connection) return;
  unminimize(w);
  if (!w->maximized) {
    {
      std::lock_guard lock(w->mutex);
      w->normalRect = w->rect;
      w->maximized = true;
    }
    RECT work = WorkArea(*w->connection);
    MINMAXINFO mmi{};
    mmi.ptMaxSize = POINT{work.right - work.left, work.bottom - work.top};
    mmi.ptMaxPosition = POINT{work.left, work.top};
    mmi.ptMaxTrackSize = POINT{w->connection->screenWidth(), w->connection->screenHeight()};
    CallProc(*w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    PlaceWindow(w,
                RECT{mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
                     mmi.ptMaxPosition.y + mmi.ptMaxSize.y},
                false);
  }
}

// A minimised window only comes back from the icon, and stays maximised if it was. Otherwise
// maximized is cleared before PlaceWindow, so its WM_SIZE says SIZE_RESTORED.
void restore(const WindowPtr& w) {
  if (w->minimized) {
    unminimize(w);
    return;
  }
  if (w->maximized) {
    setState(w, &w->maximized, false);
    PlaceWindow(w, w->normalRect, false);
  }
}

}  // namespace

// Checks this process's table first, then asks the server through the calling thread's display.
BOOL IsWindow(HWND hwnd) {
  if (!hwnd) return FALSE;
  if (FindWindowObject(hwnd)) return TRUE;
  return WithForeignWindow(hwnd, [](x11::Connection&, ::Window) {}) ? TRUE : FALSE;
}

// An own window counts as visible only when it and each ancestor found in the table have visible
// set; the walk stops at a parent not in the table. For another client's window, X reports
// IsViewable only when it and all its ancestors are mapped.
BOOL IsWindowVisible(HWND hwnd) {
  WindowPtr w = FindWindowObject(hwnd);
  if (!w) {
    bool viewable = false;
    WithForeignWindow(hwnd, [&](x11::Connection& c, ::Window xid) {
      XWindowAttributes attributes{};
      viewable = XGetWindowAttributes(c.display(), xid, &attributes) && attributes.map_state == IsViewable;
    });
    return viewable ? TRUE : FALSE;
  }
  while (w) {
    HWND parent;
    {
      std::lock_guard lock(w->mutex);
      if (!w->visible) return FALSE;
      parent = w->parent;
    }
    w = parent ? FindWindowObject(parent) : nullptr;
  }
  return TRUE;
}

BOOL IsIconic(HWND hwnd) {
  WindowPtr w = FindWindowObject(hwnd);
  if (!w) {
    // Another client's window: minimised when its window manager says so (WM_STATE).
    bool iconic = false;
    WithForeignWindow(hwnd, [&](x11::Connection& c, ::Window xid) {
      Atom type;
      int format;
      unsigned long count, after;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(c.display(), xid, c.atoms().wmState, 0, 2, False, c.atoms().wmState, &type, &format,
                             &count, &after, &data) == Success &&
          data && format == 32 && count >= 1)
        iconic = *reinterpret_cast<unsigned long*>(data) == IconicState;
      if (data) XFree(data);
    });
    return iconic ? TRUE : FALSE;
  }
  std::lock_guard lock(w->mutex);
  return w->minimized ? TRUE : FALSE;
}

// Another client's window always reports FALSE here.
BOOL IsZoomed(HWND hwnd) {
  WindowPtr w = FindWindowObject(hwnd);
  if (!w) return FALSE;
  std::lock_guard lock(w->mutex);
  return w->maximized ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  WindowPtr w = FindWindowObject(hwnd);
  if (!w) return IsWindow(hwnd);  // another client's window counts as enabled
  std::lock_guard lock(w->mutex);
  return w->enabled ? TRUE : FALSE;
}

// Runs on the owner thread because the capture and WM_ENABLE belong to it. Returns TRUE when the
// window was disabled before. Disabling releases the capture if this window holds it, and
// WM_ENABLE is sent only on a real change.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  WindowPtr w = FindWindowObject(hwnd);
  if (!w) return FALSE;  // another client's window cannot be disabled from here
  return static_cast<BOOL>(RunOnOwner(w, [w, enable]() -> LRESULT {
    bool wasEnabled;
    {
      std::lock_guard lock(w->mutex);
      wasEnabled = w->enabled;
      w->enabled = enable != FALSE;
    }
    if (wasEnabled != (enable != FALSE)) {
      ThreadQueue& queue = ThreadQueue::Current();
      if (!enable && queue.capture == w->hwnd) queue.capture = nullptr;
      CallProc(*w, WM_ENABLE, enable ? TRUE : FALSE, 0);
    }
    return wasEnabled ? FALSE : TRUE;
  }));
}

// A child returns its parent, a WS_POPUP window its owner, and any other top-level window null.
HWND GetParent(HWND hwnd) {
  WindowPtr w = FindWindowObject(hwnd);
  if (!w) return nullptr;
  std::lock_guard lock(w->mutex);
  if (w->parent) return w->parent;
  return (w->style & WS_POPUP) ? w->owner : nullptr;
}

// Only GW_OWNER and GW_CHILD are answered; any other command gives null. GW_CHILD is the first
// entry of ChildrenOf.
HWND GetWindow(HWND hwnd, UINT cmd) {
  WindowPtr w = FindWindowObject(hwnd);
  if (!w) return nullptr;
  if (cmd == GW_OWNER) {
    std::lock_guard lock(w->mutex);
    return w->owner;
  }
  if (cmd == GW_CHILD) {
    auto children = ChildrenOf(hwnd);
    return children.empty() ? nullptr : children.front()->hwnd;
  }
  return nullptr;
}

// GA_ROOT gives the top-level window; any other flag gives the direct parent, or null for a
// top-level window.
HWND GetAncestor(HWND hwnd, UINT flags) {
  WindowPtr w = FindWindowObject(hwnd);
  if (!w) return nullptr;
  if (flags == GA_ROOT) return TopLevelOf(w)->hwnd;
  std::lock_guard lock(w->mutex);
  return w->parent ? w->parent : nullptr;
}

// TRUE for any ancestor, not only the direct parent. The walk ends at a window that is not in the
// table.
BOOL IsChild(HWND parent, HWND hwnd) {
  WindowPtr w = FindWindowObject(hwnd);
  while (w) {
    HWND up;
    {
      std::lock_guard lock(w->mutex);
      up = w->parent;
    }
    if (!up) return FALSE;
    if (up == parent) return TRUE;
    w = FindWindowObject(up);
  }
  return FALSE;
}

// Another client's window gives thread id 0 and the process id from _NET_WM_PID, or 0 when that
// property is absent.
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  if (WindowPtr w = FindWindowObject(hwnd)) {
    if (processId) *processId = static_cast<DWORD>(getpid());
    return w->thread->threadId();
  }
  DWORD pid = 0;
  WithForeignWindow(hwnd, [&](x11::Connection& c, ::Window xid) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(c.display(), xid, c.atoms().netWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data && count == 1)
      pid = static_cast<DWORD>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
  });
  if (processId) *processId = pid;
  return 0;
}

// Returns the visibility before the call. Restoring comes before mapping so the window appears at
// its normal place. A hidden window is mapped before minimising so that it first gets the show
// messages.
BOOL ShowWindow(HWND hwnd, int cmdShow) {
  WindowPtr w = FindWindowObject(hwnd);
  if (!w) return FALSE;
  return static_cast<BOOL>(RunOnOwner(w, [w, cmdShow]() -> LRESULT {
    bool wasVisible;
    {
      std::lock_guard lock(w->mutex);
      wasVisible = w->visible;
    }
    switch (cmdShow) {
      case SW_HIDE:
        if (wasVisible) {
          setState(w, &w->visible, false);
          CallProc(*w, WM_SHOWWINDOW, FALSE, 0);
          unmapWindow(w);
          // Nothing shows while hidden: a layered window keeps no picture (the next update makes one).
          w->layered.reset();
        }
        break;
      case SW_MINIMIZE:
      case SW_SHOWMINIMIZED:
      case SW_SHOWMINNOACTIVE:
        if (!wasVisible) mapWindow(w, false);
        minimize(w);
        break;
      case SW_MAXIMIZE:
        mapWindow(w, true);
        maximize(w);
        break;
      case SW_RESTORE:
      case SW_SHOWNORMAL:
        restore(w);
        mapWindow(w, true);
        break;
      case SW_SHOWNOACTIVATE:
        restore(w);
        mapWindow(w, false);
        break;
      case SW_SHOWNA: mapWindow(w, false); break;
      default:  // SW_SHOW and the rest
        mapWindow(w, true);
        break;
    }
    return wasVisible ? TRUE : FALSE;
  }));
}

// An unknown handle sets ERROR_INVALID_WINDOW_HANDLE. For example, with rect {100,100,400,300},
// x=10, y=20, cx=50, cy=-5 and no flags, the move gives {10,20,310,220} and the resize gives
// {10,20,60,20}, because negative sizes become 0.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  WindowPtr w = FindWindowObject(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return static_cast<BOOL>(RunOnOwner(w, [=]() -> LRESULT {
    RECT r;
    {
      std::lock_guard lock(w->mutex);
      r = w->rect;
    }
    if (!(flags & SWP_NOMOVE)) {
      r = RECT{x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
    }
    if (!(flags & SWP_NOSIZE)) {
      r.right = r.left + std::max(cx, 0);
      r.bottom = r.top + std::max(cy, 0);
    }
    // WM_NCCALCSIZE gets the new rectangle in all three slots; whatever the handler writes back
    // into params is not used.
    if (flags & SWP_FRAMECHANGED) {
      ApplyFrameStyle(w);
      NCCALCSIZE_PARAMS params{};
      WINDOWPOS pos{hwnd, insertAfter, r.left, r.top, r.right - r.left, r.bottom - r.top, flags};
      params.rgrc[0] = params.rgrc[1] = params.rgrc[2] = r;
      params.lppos = &pos;
      CallProc(*w, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
      if (IsWindowVisible(hwnd)) CallProc(*w, WM_NCPAINT, 1, 0);
    }
    PlaceWindow(w, r, false);
    // Only HWND_TOP and HWND_TOPMOST change the stacking, by raising the window; other insertAfter
    // values leave it as it is.
    if (!(flags & SWP_NOZORDER) && (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST) && w->connection &&
        !w->connection->lost())
      XRaiseWindow(w->connection->display(), w->xid);
    if (flags & SWP_SHOWWINDOW) mapWindow(w, !(flags & SWP_NOACTIVATE));
    // This already runs on the owner thread, so ShowWindow's RunOnOwner calls its work directly.
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    return TRUE;
  }));
}

// The repaint flag is ignored. The stacking order and activation are never changed.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {
// XGetGeometry's position is relative to the parent, so the origin is translated to root
// coordinates. The client rectangle is the whole window, at 0,0.
bool foreignGeometry(HWND hwnd, RECT* windowRect, RECT* clientRect) {
  return WithForeignWindow(hwnd, [&](x11::Connection& c, ::Window xid) {
    ::Window root, child;
    int x, y, sx = 0, sy = 0;
    unsigned width = 0, height = 0, border, depth;
    XGetGeometry(c.display(), xid, &root, &x, &y, &width, &height, &border, &depth);
    XTranslateCoordinates(c.display(), xid, root, 0, 0, &sx, &sy, &child);
    if (windowRect) *windowRect = RECT{sx, sy, sx + static_cast<LONG>(width), sy + static_cast<LONG>(height)};
    if (clientRect) *clientRect = RECT{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
  });
}
}  // namespace

// Own windows draw no frame, so the window rectangle is the client area placed at its screen
// origin.
BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  if (!rect) return FALSE;
  WindowPtr w = FindWindowObject(hwnd);
  if (!w) return foreignGeometry(hwnd, rect, nullptr) ? TRUE : FALSE;
  POINT origin = ClientOriginOnScreen(w);
  std::lock_guard lock(w->mutex);
  *rect = RECT{origin.x, origin.y, origin.x + w->width(), origin.y + w->height()};
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  if (!rect) return FALSE;
  WindowPtr w = FindWindowObject(hwnd);
  if (!w) return foreignGeometry(hwnd, nullptr, rect) ? TRUE : FALSE;
  std::lock_guard lock(w->mutex);
  *rect = RECT{0, 0, w->width(), w->height()};
  return TRUE;
}

// Uses the window rectangle's origin, which is also the client origin because there is no frame.
BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
  RECT r;
  if (!point || !GetWindowRect(hwnd, &r)) return FALSE;
  point->x += r.left;
  point->y += r.top;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
  RECT r;
  if (!point || !GetWindowRect(hwnd, &r)) return FALSE;
  point->x -= r.left;
  point->y -= r.top;
  return TRUE;
}

// The root window of the calling thread's display, tagged with that server. Null when the thread
// has no display.
HWND GetDesktopWindow() {
  platform::x11::Connection* c = ThreadQueue::Current().display();
  if (!c) return nullptr;
  return MakeHwnd(ServerTag(DisplayString(c->display())), c->root());
}

// Goes through WM_SETTEXT so the window procedure sees the change. A null text is sent as an empty
// string.
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!FindWindowObject(hwnd)) return FALSE;
  return static_cast<BOOL>(SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L"")));
}

namespace {
// For another client's window, _NET_WM_NAME is read first, then WM_NAME when that is empty.
std::wstring windowText(HWND hwnd) {
  if (WindowPtr w = FindWindowObject(hwnd)) {
    std::lock_guard lock(w->mutex);
    return w->text;
  }
  std::string utf8;
  WithForeignWindow(hwnd, [&](x11::Connection& c, ::Window xid) {
    utf8 = x11::ReadTextProperty(c.display(), xid, c.atoms().netWmName, c.atoms().utf8String);
    if (utf8.empty()) utf8 = x11::ReadTextProperty(c.display(), xid, XA_WM_NAME, c.atoms().utf8String);
  });
  return platform::FromUtf8(utf8);
}
}  // namespace

// Copies at most size-1 characters and always terminates. For example, "Hello" with size 4 gives
// "Hel" and returns 3.
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  std::wstring text = windowText(hwnd);
  int n = std::min<int>(static_cast<int>(text.size()), size - 1);
  text.copy(buffer, static_cast<std::size_t>(n));
  buffer[n] = L'\0';
  return n;
}

// Counts wchar_t units without the terminator, read the same way as GetWindowTextW.
int GetWindowTextLengthW(HWND hwnd) { return static_cast<int>(windowText(hwnd).size()); }
