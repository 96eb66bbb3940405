// Creating and destroying windows, the default window procedure, and window longs.
#include "platform/window/window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include "platform/codepage/codepage.h"
#include "platform/last_error.h"
#include "platform/window/input.h"
#include "platform/window/layered_picture.h"
#include "platform/window/paint.h"
#include "platform/window/window_hints.h"
#include "platform/window/window_identity.h"
#include "platform/window/window_internal.h"
#include "platform/window/window_picture.h"
#include "platform/x11/connection.h"

using namespace platform::win;

namespace {

// Every created X window asks for exposure, structure, key, button, motion, enter and leave, and
// focus events.
constexpr long kEventMask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                            ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask | FocusChangeMask;

void setTopLevelProperties(platform::x11::Connection& c, ::Window xid, HWND owner, DWORD style) {
  Display* d = c.display();
  const auto& a = c.atoms();
  Atom protocols[] = {a.wmDeleteWindow};
  // Registering the delete-window protocol makes the window manager send a close request as a
  // client message instead of killing the connection.
  XSetWMProtocols(d, xid, protocols, 1);
  SetWindowIdentity(c, xid);
  long pid = getpid();
  // Xlib reads format-32 property data as C longs, so the pid is stored in a long.
  XChangeProperty(d, xid, a.netWmPid, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
  XWMHints hints{};
  hints.flags = InputHint | StateHint;
  hints.input = True;
  hints.initial_state = NormalState;
  XSetWMHints(d, xid, &hints);
  // Owned windows are marked transient for their owner's X window, and WS_POPUP windows are typed
  // as dialogs.
  if (owner) XSetTransientForHint(d, xid, XidOf(owner));
  if (style & WS_POPUP) {
    Atom dialog = a.netWmWindowTypeDialog;
    XChangeProperty(d, xid, a.netWmWindowType, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&dialog),
                    1);
  }
}

void setTitle(platform::x11::Connection& c, ::Window xid, const std::wstring& text) {
  std::string utf8 = platform::ToUtf8(text);
  Display* d = c.display();
  // The title is written twice: as a UTF-8 string property and through XStoreName.
  XChangeProperty(d, xid, c.atoms().netWmName, c.atoms().utf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
  XStoreName(d, xid, utf8.c_str());
}

// Sends WM_DESTROY to the window and its children, then WM_NCDESTROY children first.
void destroyTree(const WindowPtr& w, ThreadQueue& queue) {
  {
    // The destroyed flag is tested and set under the lock, so recursion and re-entrant
    // DestroyWindow calls from handlers return at once.
    std::lock_guard lock(w->mutex);
    if (w->destroyed) return;
    w->destroyed = true;
  }
  for (auto& owned : OwnedBy(w->hwnd))
    if (owned->thread.get() == &queue) DestroyWindow(owned->hwnd);
  // Focus, capture and activation are cleared before WM_DESTROY, so no handler sees them naming a
  // dying window.
  if (queue.focus && (queue.focus == w->hwnd || IsChild(w->hwnd, queue.focus))) queue.focus = nullptr;
  if (queue.capture == w->hwnd) queue.capture = nullptr;
  if (queue.active == w->hwnd) queue.active = nullptr;
  CallProc(*w, WM_DESTROY, 0, 0);
  for (auto& child : ChildrenOf(w->hwnd)) destroyTree(child, queue);
  CallProc(*w, WM_NCDESTROY, 0, 0);
  queue.dropWindow(w->hwnd);
  RemoveWindow(w->hwnd);
}

}  // namespace

// Steps run in order: class lookup, display, X window, table entry, then WM_NCCREATE,
// WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE and showing; each failure returns null with the last
// error set.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  auto cls = FindClass(className);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  ThreadQueue& queue = ThreadQueue::Current();
  platform::x11::Connection* c = queue.display();
  if (!c) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  Display* d = c->display();
  const bool child = (style & WS_CHILD) != 0;
  WindowPtr parentWindow = parent ? FindWindowObject(parent) : nullptr;
  if (child && !parentWindow) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HWND owner = nullptr;
  // A non-child window given a parent is owned by that parent's top-level window; an unknown
  // handle is kept as given.
  if (!child && parent) owner = parentWindow ? TopLevelOf(parentWindow)->hwnd : parent;

  // CW_USEDEFAULT in x places the window at 0,0, whatever y was.
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) {
    // On a 1920x1080 screen a default-sized window is 960x540; a default-sized popup is 0x0.
    width = (style & WS_POPUP) ? 0 : c->screenWidth() / 2;
    height = (style & WS_POPUP) ? 0 : c->screenHeight() / 2;
  }
  // Negative sizes become 0; the X window is created at least 1x1, while `rect` keeps the 0.
  width = std::max(width, 0);
  height = std::max(height, 0);

  XSetWindowAttributes attributes{};
  attributes.colormap = c->colormap();
  attributes.border_pixel = 0;
  // With no background pixmap and north-west bit gravity, X does not clear exposed areas and keeps
  // contents at the top-left on resize.
  attributes.background_pixmap = None;
  attributes.bit_gravity = NorthWestGravity;
  attributes.event_mask = kEventMask;
  const unsigned long mask = CWColormap | CWBorderPixel | CWBackPixmap | CWBitGravity | CWEventMask;
  ::Window xparent = child ? parentWindow->xid : c->root();
  ::Window xid = XCreateWindow(d, xparent, x, y, static_cast<unsigned>(std::max(width, 1)),
                               static_cast<unsigned>(std::max(height, 1)), 0, c->depth(), InputOutput, c->visual(),
                               mask, &attributes);
  if (!xid) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto w = std::make_shared<WindowObject>();
  w->hwnd = MakeHwnd(ServerTag(DisplayString(d)), xid);
  w->xid = xid;
  w->thread = ThreadQueue::CurrentShared();
  w->connection = c;
  w->cls = cls;
  w->proc = cls->proc;
  // State bits are kept in their own fields; GetWindowLongPtrW adds them back and WS_VISIBLE takes
  // effect through ShowWindow at the end.
  w->style = style & ~(WS_VISIBLE | WS_DISABLED | WS_MINIMIZE | WS_MAXIMIZE);
  w->exStyle = exStyle;
  w->instance = instance;
  w->id = child ? reinterpret_cast<LONG_PTR>(menu) : 0;
  w->parent = child ? parent : nullptr;
  w->owner = owner;
  w->rect = RECT{x, y, x + width, y + height};
  w->normalRect = w->rect;
  w->text = windowName ? windowName : L"";
  w->enabled = (style & WS_DISABLED) == 0;
  w->gc = XCreateGC(d, xid, 0, nullptr);
  if (!child) {
    setTopLevelProperties(*c, xid, owner, style);
    setTitle(*c, xid, w->text);
  }
  if (!child && (exStyle & WS_EX_NOACTIVATE)) ApplyActivationHints(*w);
  XSync(d, False);  // other threads' connections may use the window at once
  InsertWindow(w);
  if (!child) ApplyFrameStyle(w);
  RefreshSizeLimits(w);

  CREATESTRUCTW cs{param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
                   windowName, className, exStyle};
  // Refusing WM_NCCREATE undoes everything: WM_NCDESTROY is still sent, the queue and table
  // entries and server-side resources go, and the X window is destroyed.
  if (!CallProc(*w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    CallProc(*w, WM_NCDESTROY, 0, 0);
    queue.dropWindow(w->hwnd);
    RemoveWindow(w->hwnd);
    ReleaseServerSide(*w);
    XDestroyWindow(d, xid);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  RECT client = w->rect;
  CallProc(*w, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
  // Returning -1 from WM_CREATE destroys through DestroyWindow, so the window gets WM_DESTROY and
  // WM_NCDESTROY.
  if (CallProc(*w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(w->hwnd);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (!IsWindow(w->hwnd)) return nullptr;  // destroyed while being created
  // The window manager is given the limits as the created window answers them: WM_CREATE may
  // have set them (a skinned window reads its description there).
  RefreshSizeLimits(w);
  RECT r;
  {
    std::lock_guard lock(w->mutex);
    // Read under the lock: WM_CREATE may have moved or resized the window.
    r = w->rect;
  }
  CallProc(*w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right - r.left, r.bottom - r.top));
  CallProc(*w, WM_MOVE, 0, MAKELPARAM(r.left, r.top));
  if (style & WS_VISIBLE) ShowWindow(w->hwnd, SW_SHOW);
  return w->hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
  WindowPtr w = FindWindowObject(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Only the thread that created a window may destroy it.
  if (!w->thread->isCurrent()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  ThreadQueue& queue = ThreadQueue::Current();
  const bool visible = IsWindowVisible(hwnd);
  // The tree is gathered before destroyTree removes its windows, and the X window is destroyed
  // only after each window's server-side resources are released.
  std::vector<WindowPtr> tree{w};  // server-side resources of the whole tree go with the X window
  for (std::size_t i = 0; i < tree.size(); ++i)
    for (auto& child : ChildrenOf(tree[i]->hwnd)) tree.push_back(child);
  destroyTree(w, queue);
  for (auto& g : tree) ReleaseServerSide(*g);
  if (w->connection && !w->connection->lost()) {
    XDestroyWindow(w->connection->display(), w->xid);
    XFlush(w->connection->display());
  }
  // The parent shows what was under a visible child again.
  if (visible && w->parent) InvalidateRect(w->parent, &w->rect, TRUE);
  return TRUE;
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A null procedure falls back to DefWindowProcW.
  return proc ? proc(hwnd, msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are masked off, so SC_CLOSE with any of them set
      // still closes.
      switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessageW(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
      }
      return 0;
    case WM_NCHITTEST: {
      RECT r;
      GetWindowRect(hwnd, &r);
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // The whole window rectangle counts as client area; there is no caption or border part here.
      return (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) ? HTCLIENT : HTNOWHERE;
    }
    case WM_NCLBUTTONDOWN:
      // Only top-level windows start a caption drag, and only for non-client hit codes; the hit
      // code is passed on.
      if (WindowPtr w = FindWindowObject(hwnd); w && !w->isChild() && wParam != static_cast<WPARAM>(HTCLIENT))
        StartCaptionDrag(w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, static_cast<LRESULT>(wParam));
      return 0;
    case WM_NCACTIVATE: return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint validates the update area, so the window stops getting WM_PAINT for it.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      WindowPtr w = FindWindowObject(hwnd);
      // Without a class brush nothing is erased and 0 tells the caller so.
      if (!w || !w->cls->background) return 0;
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, w->cls->background);
      return 1;
    }
    case WM_PRINT:
      if ((lParam & PRF_CHECKVISIBLE) && !IsWindowVisible(hwnd)) return 0;
      if (lParam & PRF_ERASEBKGND) SendMessageW(hwnd, WM_ERASEBKGND, wParam, 0);
      if (lParam & PRF_CLIENT) SendMessageW(hwnd, WM_PRINTCLIENT, wParam, lParam);
      return 0;
    case WM_SETTEXT: {
      WindowPtr w = FindWindowObject(hwnd);
      if (!w) return FALSE;
      // A null lParam sets the text to empty.
      std::wstring text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
      {
        std::lock_guard lock(w->mutex);
        w->text = text;
      }
      // Only top-level windows pass their text to X as a title.
      if (!w->isChild() && w->connection && !w->connection->lost()) {
        setTitle(*w->connection, w->xid, text);
        XFlush(w->connection->display());
      }
      return TRUE;
    }
    case WM_GETTEXTLENGTH: return GetWindowTextLengthW(hwnd);
    case WM_GETTEXT: return GetWindowTextW(hwnd, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(wParam));
    default: return 0;
  }
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  WindowPtr w = FindWindowObject(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // The procedure is atomic, so it is read without the window lock.
  if (index == GWLP_WNDPROC) return reinterpret_cast<LONG_PTR>(w->proc.load());
  std::lock_guard lock(w->mutex);
  switch (index) {
    case GWL_STYLE:
      // The stored style lacks state bits; they are rebuilt from the state fields, so a visible,
      // disabled window reports WS_VISIBLE and WS_DISABLED.
      return static_cast<LONG>(w->style | (w->visible ? WS_VISIBLE : 0) | (w->enabled ? 0 : WS_DISABLED) |
                               (w->minimized ? WS_MINIMIZE : 0) | (w->maximized ? WS_MAXIMIZE : 0));
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    case GWLP_ID: return w->id;
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    // A child reports its parent, any other window its owner.
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
  }
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  WindowPtr w = FindWindowObject(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (index == GWLP_WNDPROC) return reinterpret_cast<LONG_PTR>(w->proc.exchange(reinterpret_cast<WNDPROC>(value)));
  // The previous value is read before taking the lock, because GetWindowLongPtrW locks w->mutex
  // itself.
  LONG_PTR previous = GetWindowLongPtrW(hwnd, index);
  bool layeredOff = false;
  bool activationChanged = false;
  {
    std::lock_guard lock(w->mutex);
    switch (index) {
      case GWL_STYLE:
        // Visibility and enabling change only through ShowWindow and EnableWindow.
        w->style = static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_DISABLED | WS_MINIMIZE | WS_MAXIMIZE);
        break;
      case GWL_EXSTYLE:
        // Only a change from layered to not layered counts; setting WS_EX_LAYERED again leaves
        // this false.
        layeredOff = (w->exStyle & WS_EX_LAYERED) && !(static_cast<DWORD>(value) & WS_EX_LAYERED);
        if (layeredOff) {  // the window is opaque again until it is made layered anew
          w->attributesLayered = false;
          w->layeredAlpha = 255;
        }
        activationChanged = ((w->exStyle ^ static_cast<DWORD>(value)) & WS_EX_NOACTIVATE) != 0;
        w->exStyle = static_cast<DWORD>(value);
        break;
      case GWLP_USERDATA: w->userData = value; break;
      case GWLP_ID: w->id = value; break;
      case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); break;
      case GWLP_HWNDPARENT:
        // Children ignore this; only a top-level window's owner changes.
        if (!w->parent) w->owner = reinterpret_cast<HWND>(value);
        break;
      // An unknown index returns 0 without changing anything.
      default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
  }
  // X-side work runs on the owner thread after the lock is released.
  if (activationChanged)
    RunOnOwner(w, [w] {
      ApplyActivationHints(*w);
      return 0;
    });
  if (layeredOff)
    RunOnOwner(w, [w] {
      w->layered.reset();
      ApplyOpacityProperty(*w, 255);
      InvalidateRect(w->hwnd, nullptr, TRUE);
      return 0;
    });
  return previous;
}

// The 32-bit forms truncate the pointer-sized value to LONG.
LONG GetWindowLongW(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrW(hwnd, index)); }
LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
  return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}
