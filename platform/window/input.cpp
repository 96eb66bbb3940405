// X events of a thread's display become window messages: pointer, keys, focus, exposure,
// geometry and close requests. Also the caption drag and the pointer/keyboard state calls.
#include "platform/window/input.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <bitset>
#include <cstdlib>
#include <utility>

#include "platform/window/key_text.h"
#include "platform/window/keymap.h"
#include "platform/window/window.h"
#include "platform/window/window_internal.h"
#include "platform/x11/connection.h"

using namespace platform::win;

namespace {

struct InputState {
  std::bitset<256> keys;
  // Caption drag and border resizing without a window manager.
  HWND dragWindow = nullptr;
  LRESULT dragHit = HTCAPTION;  // HTCAPTION moves; HTLEFT ... HTBOTTOMRIGHT resize
  POINT dragStart{0, 0};
  RECT dragRect{};  // the window's rectangle when the drag began
  // Double clicks.
  HWND lastClickWindow = nullptr;
  unsigned lastClickButton = 0;
  Time lastClickTime = 0;
  POINT lastClickPoint{0, 0};
  // Set when a left press went to the non-client area, so that the matching release is queued as
  // WM_NCLBUTTONUP instead of a client message.
  bool nonClientPress = false;
};
thread_local InputState input;

// True only when the window and every ancestor are enabled. Each window's lock is held just while
// its flag and parent are read, so two locks are never held together.
bool enabledForInput(const WindowPtr& w) {
  for (WindowPtr cur = w; cur;) {
    HWND parent;
    {
      std::lock_guard lock(cur->mutex);
      if (!cur->enabled) return false;
      parent = cur->parent;
    }
    cur = parent ? FindWindowObject(parent) : nullptr;
  }
  return true;
}

// Turns an X button and modifier state into MK_ flags; other X bits are dropped.
WPARAM mouseKeys(unsigned state) {
  WPARAM keys = 0;
  if (state & Button1Mask) keys |= MK_LBUTTON;
  if (state & Button2Mask) keys |= MK_MBUTTON;
  if (state & Button3Mask) keys |= MK_RBUTTON;
  if (state & ShiftMask) keys |= MK_SHIFT;
  if (state & ControlMask) keys |= MK_CONTROL;
  return keys;
}

// Gives the X state bit of a button. Wheel and extra buttons give 0, so adding or removing their
// bit changes nothing.
unsigned buttonMask(unsigned button) {
  switch (button) {
    case 1: return Button1Mask;
    case 2: return Button2Mask;
    case 3: return Button3Mask;
    default: return 0;
  }
}

// Gives the point in the target's client coordinates. X reports x and y relative to the event
// window, which fits only when the target is that window. Under capture the point is taken from
// root coordinates: root (500,300) with the target's client origin at (400,250) gives (100,50).
POINT clientPoint(const WindowPtr& target, const WindowPtr& eventWindow, int x, int y, int rootX, int rootY) {
  if (target == eventWindow) return POINT{x, y};
  POINT origin = ClientOriginOnScreen(target);
  return POINT{rootX - origin.x, rootY - origin.y};
}

void pushMouse(ThreadQueue& queue, HWND hwnd, UINT message, WPARAM wParam, POINT client, POINT screen) {
  queue.pushInput(MSG{hwnd, message, wParam, MAKELPARAM(client.x, client.y), GetTickCount(), screen});
}

// The character a key typed, for WM_CHAR.
std::u32string keyText(XKeyEvent& event, KeySym& keysym) {
  char buffer[32] = {};
  // XLookupString yields the keysym after modifiers plus Latin-1 bytes. A single printable ASCII
  // byte is taken directly as the character.
  int n = XLookupString(&event, buffer, sizeof buffer, &keysym, nullptr);
  if (n == 1 && static_cast<unsigned char>(buffer[0]) < 0x7F)
    return std::u32string(1, static_cast<char32_t>(buffer[0]));
  if (n == 1 && buffer[0] == 0x7F) return {};  // Delete types nothing
  if (keysym == XK_KP_Enter) return U"\r";
  // Keysyms 0x20..0xFF are Latin-1 and equal their Unicode code points.
  if (keysym >= 0x20 && keysym <= 0xFF && keysym != 0x7F) return std::u32string(1, static_cast<char32_t>(keysym));
  // Keysyms with 0x01 in the top byte carry a Unicode code point in their low 24 bits.
  if ((keysym & 0xFF000000u) == 0x01000000u) return std::u32string(1, static_cast<char32_t>(keysym & 0x00FFFFFFu));
  return {};
}

// Queues a key message to the focus window when it shares the event window's top level, and
// otherwise to that top level. The typed text is stored alongside for TranslateMessage.
void onKey(ThreadQueue& queue, const WindowPtr& w, XKeyEvent& event, bool press) {
  KeySym keysym = 0;
  std::u32string text = keyText(event, keysym);
  // The key's own symbol (unshifted) names it: Shift+1 is still the key '1'.
  WPARAM vk = VirtualKeyFromKeysym(XLookupKeysym(&event, 0));
  if (!vk) vk = VirtualKeyFromKeysym(keysym);
  if (!vk) return;
  // A press of a key already recorded as down is an autorepeat.
  const bool repeat = press && input.keys.test(vk);
  input.keys.set(vk, press);
  WindowPtr top = TopLevelOf(w);
  HWND target = top->hwnd;
  if (queue.focus) {
    if (WindowPtr focus = FindWindowObject(queue.focus); focus && TopLevelOf(focus) == top) target = queue.focus;
  }
  WindowPtr targetWindow = FindWindowObject(target);
  if (!targetWindow || !enabledForInput(targetWindow)) return;
  // Alt held, or the Alt key itself, selects the SYS variants.
  const bool alt = (event.state & Mod1Mask) != 0 || vk == VK_MENU;
  // Puts a repeat count of 1 in the low word and the X keycode less 8, kept to a byte, in bits
  // 16-23; for example keycode 38 gives 30 << 16. Bit 30 marks a key that was already down, and
  // releases also set bit 31.
  LPARAM lParam = 1 | (static_cast<LPARAM>((event.keycode - 8) & 0xFF) << 16);
  if (repeat) lParam |= 1L << 30;
  if (!press) lParam |= (1L << 30) | (1L << 31);
  UINT message = press ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
  // lParam is narrowed to LONG and widened back, so that the release bit is read as LONG's sign
  // bit.
  MSG msg{target, message, vk, static_cast<LPARAM>(static_cast<LONG>(lParam)), GetTickCount(), {}};
  // Only presses store text. TakeKeyText finds it again by hwnd, lParam and time, so these must
  // reach TranslateMessage unchanged.
  if (press) RememberKeyText(msg, std::move(text));
  queue.pushInput(msg);
}

void onButtonPress(ThreadQueue& queue, const WindowPtr& w, XButtonEvent& e) {
  // Under capture the captured window takes the press. It falls back to the event window when the
  // capture handle no longer resolves to a window.
  WindowPtr target = queue.capture ? FindWindowObject(queue.capture) : w;
  if (!target) target = w;
  if (!enabledForInput(target)) return;
  POINT screen{e.x_root, e.y_root};
  POINT client = clientPoint(target, w, e.x, e.y, e.x_root, e.y_root);
  // Buttons 4 and 5 are the X wheel up and down, and one notch is WHEEL_DELTA. Here lParam holds
  // screen coordinates, not client ones.
  if (e.button == 4 || e.button == 5) {
    const int delta = e.button == 4 ? WHEEL_DELTA : -WHEEL_DELTA;
    queue.pushInput(MSG{target->hwnd, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<int>(mouseKeys(e.state)), delta),
                        MAKELPARAM(e.x_root, e.y_root), GetTickCount(), screen});
    return;
  }
  if (e.button != 1 && e.button != 3 && e.button != 2) return;
  input.keys.set(e.button == 1 ? VK_LBUTTON : VK_RBUTTON, e.button != 2);
  // The event's state is taken from before the press, so the pressed button's bit is added here.
  const WPARAM keys = mouseKeys(e.state | buttonMask(e.button));
  input.nonClientPress = false;
  // Only an uncaptured left press is hit-tested. Nowhere, transparent and error results drop the
  // press entirely, and any result other than client becomes a non-client message with screen
  // coordinates.
  if (!queue.capture && e.button == 1) {
    LRESULT hit = CallProc(*target, WM_NCHITTEST, 0, MAKELPARAM(e.x_root, e.y_root));
    if (hit == HTNOWHERE || hit == HTTRANSPARENT || hit == HTERROR) return;
    if (hit != HTCLIENT) {
      input.nonClientPress = true;
      queue.pushInput(MSG{target->hwnd, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), MAKELPARAM(e.x_root, e.y_root),
                          GetTickCount(), screen});
      return;
    }
  }
  UINT message = e.button == 1 ? WM_LBUTTONDOWN : e.button == 3 ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
  const bool dblclks = (target->cls->style & CS_DBLCLKS) != 0;
  // A double click needs the same window and button, at most GetDoubleClickTime() ms between
  // presses, no more than 4 pixels of movement each way, and a class with CS_DBLCLKS. Presses at
  // time 1000 at (10,10) and time 1300 at (12,13) qualify.
  if (dblclks && input.lastClickWindow == target->hwnd && input.lastClickButton == e.button &&
      e.time - input.lastClickTime <= GetDoubleClickTime() && std::abs(client.x - input.lastClickPoint.x) <= 4 &&
      std::abs(client.y - input.lastClickPoint.y) <= 4) {
    // The middle button has no double-click message here, so it stays a plain press.
    message = e.button == 1 ? WM_LBUTTONDBLCLK : e.button == 3 ? WM_RBUTTONDBLCLK : message;
    // Clearing the last click makes a third quick press a new single click, not another double
    // click.
    input.lastClickWindow = nullptr;
  } else {
    input.lastClickWindow = target->hwnd;
    input.lastClickButton = e.button;
    input.lastClickTime = e.time;
    input.lastClickPoint = client;
  }
  pushMouse(queue, target->hwnd, message, keys, client, screen);
}

void onButtonRelease(ThreadQueue& queue, const WindowPtr& w, XButtonEvent& e) {
  if (e.button != 1 && e.button != 2 && e.button != 3) return;
  input.keys.set(e.button == 1 ? VK_LBUTTON : VK_RBUTTON, false);
  WindowPtr target = queue.capture ? FindWindowObject(queue.capture) : w;
  if (!target) target = w;
  if (!enabledForInput(target)) return;
  POINT screen{e.x_root, e.y_root};
  // A left release after a non-client press is queued as WM_NCLBUTTONUP in screen coordinates, and
  // it clears the flag.
  if (e.button == 1 && input.nonClientPress) {
    input.nonClientPress = false;
    queue.pushInput(MSG{target->hwnd, WM_NCLBUTTONUP, static_cast<WPARAM>(HTCAPTION), MAKELPARAM(e.x_root, e.y_root),
                        GetTickCount(), screen});
    return;
  }
  UINT message = e.button == 1 ? WM_LBUTTONUP : e.button == 3 ? WM_RBUTTONUP : WM_MBUTTONUP;
  // The release's state still holds the released button, so that button's bit is removed.
  pushMouse(queue, target->hwnd, message, mouseKeys(e.state & ~buttonMask(e.button)),
            clientPoint(target, w, e.x, e.y, e.x_root, e.y_root), screen);
}

// Where the dragged window goes when the pointer has moved by `delta` since the press: moved
// whole, or the pressed borders moved within the window's size limits.
RECT draggedRect(const WindowObject& w, POINT delta) {
  RECT r = input.dragRect;
  const LRESULT hit = input.dragHit;
  if (hit == HTCAPTION) {
    return RECT{r.left + delta.x, r.top + delta.y, r.right + delta.x, r.bottom + delta.y};
  }
  // Each limit is at least 1, and the maximum is never below the minimum, so every clamp range is
  // valid for std::clamp. Example: edges at 100..400, minimum width 50, left border dragged +300;
  // clamp(400, 400 - maxW, 350) stops the left edge at 350.
  const LONG minW = std::max<LONG>(1, w.minTrack.x), minH = std::max<LONG>(1, w.minTrack.y);
  const LONG maxW = std::max(minW, w.maxTrack.x), maxH = std::max(minH, w.maxTrack.y);
  const RECT& from = input.dragRect;
  if (hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT)
    r.left = std::clamp(from.left + delta.x, from.right - maxW, from.right - minW);
  if (hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT)
    r.right = std::clamp(from.right + delta.x, from.left + minW, from.left + maxW);
  if (hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT)
    r.top = std::clamp(from.top + delta.y, from.bottom - maxH, from.bottom - minH);
  if (hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT)
    r.bottom = std::clamp(from.bottom + delta.y, from.top + minH, from.top + maxH);
  return r;
}

void onMotion(ThreadQueue& queue, Display* d, const WindowPtr& w, XMotionEvent& e) {
  // Pulls every further queued motion event for this window into e, so only the newest position is
  // handled.
  while (XCheckTypedWindowEvent(d, e.window, MotionNotify, reinterpret_cast<XEvent*>(&e))) {
  }
  // A fallback drag places the window from the root-relative offset since the press, and no
  // WM_MOUSEMOVE is queued while it runs. It ends once button 1 is no longer held or the window is
  // gone.
  if (input.dragWindow) {
    WindowPtr dragged = FindWindowObject(input.dragWindow);
    if (!dragged || !(e.state & Button1Mask)) {
      input.dragWindow = nullptr;
    } else {
      PlaceWindow(dragged, draggedRect(*dragged, POINT{e.x_root - input.dragStart.x, e.y_root - input.dragStart.y}),
                  false);
      return;
    }
  }
  WindowPtr target = queue.capture ? FindWindowObject(queue.capture) : w;
  if (!target) target = w;
  if (!enabledForInput(target)) return;
  MSG msg{target->hwnd, WM_MOUSEMOVE, mouseKeys(e.state), 0, GetTickCount(), POINT{e.x_root, e.y_root}};
  POINT client = clientPoint(target, w, e.x, e.y, e.x_root, e.y_root);
  msg.lParam = MAKELPARAM(client.x, client.y);
  queue.pushInput(msg);
}

void onConfigure(Display* d, const WindowPtr& w, XConfigureEvent& e) {
  // Only top-level windows follow the server's configure events.
  if (w->isChild()) return;
  // Keeps only the newest queued geometry for this window.
  while (XCheckTypedWindowEvent(d, e.window, ConfigureNotify, reinterpret_cast<XEvent*>(&e))) {
  }
  int x = e.x, y = e.y;
  if (!e.send_event) {  // relative to a window manager's frame: ask where it really is
    ::Window child;
    XTranslateCoordinates(d, w->xid, w->connection->root(), 0, 0, &x, &y, &child);
  }
  RECT r;
  {
    std::lock_guard lock(w->mutex);
    r = w->rect;
  }
  int width = r.right - r.left, height = r.bottom - r.top;
  // An empty window is 1x1 on the server: keep the empty size.
  if (e.width != std::max(width, 1)) width = e.width;
  if (e.height != std::max(height, 1)) height = e.height;
  PlaceWindow(w, RECT{x, y, x + width, y + height}, true);
}

void onFocus(ThreadQueue& queue, const WindowPtr& w, XFocusChangeEvent& e) {
  // Only top-level windows are handled here. Focus moving among inferiors or following the pointer
  // is not activation, and grab and ungrab modes are ignored.
  if (w->isChild() || e.detail == NotifyInferior || e.detail == NotifyPointer) return;
  if (e.mode != NotifyNormal && e.mode != NotifyWhileGrabbed) return;
  // The server has already moved the input focus, so none is requested again.
  if (e.type == FocusIn && queue.active != w->hwnd) ChangeActive(queue, w->hwnd, false);
  if (e.type == FocusOut && queue.active == w->hwnd) ChangeActive(queue, nullptr, false);
}

void handle(ThreadQueue& queue, platform::x11::Connection& c, int tag, XEvent& event) {
  // Events for unknown windows, or for windows owned by another thread, are dropped.
  WindowPtr w = FindWindowObject(MakeHwnd(tag, event.xany.window));
  if (!w || !w->thread->isCurrent()) return;
  Display* d = c.display();
  switch (event.type) {
    case Expose: {
      const XExposeEvent& e = event.xexpose;
      RepaintFromPicture(w, RECT{e.x, e.y, e.x + e.width, e.y + e.height});
      break;
    }
    case ConfigureNotify: onConfigure(d, w, event.xconfigure); break;
    case MapNotify:
      // ChangeActive sets activateOnMap when the window it activated was not yet viewable. The
      // input focus is given to it here, once it is mapped.
      if (w->activateOnMap) {
        w->activateOnMap = false;
        platform::x11::ErrorTrap trap(d);
        XSetInputFocus(d, w->xid, RevertToParent, CurrentTime);
      }
      break;
    case FocusIn:
    case FocusOut: onFocus(queue, w, event.xfocus); break;
    case KeyPress:
    case KeyRelease: onKey(queue, w, event.xkey, event.type == KeyPress); break;
    case ButtonPress: onButtonPress(queue, w, event.xbutton); break;
    case ButtonRelease:
      // Releasing button 1 during a fallback drag ends the drag without any message.
      if (input.dragWindow && event.xbutton.button == 1) {
        input.dragWindow = nullptr;
        input.nonClientPress = false;
        break;
      }
      onButtonRelease(queue, w, event.xbutton);
      break;
    case MotionNotify: onMotion(queue, d, w, event.xmotion); break;
    case LeaveNotify:
      // Sends one WM_MOUSELEAVE per TrackMouseEvent request, because the flag is cleared here.
      // Moving into a child, or leaving during a grab, does not count.
      if (w->trackLeave && event.xcrossing.detail != NotifyInferior && event.xcrossing.mode == NotifyNormal) {
        w->trackLeave = false;
        queue.pushInput(MSG{w->hwnd, WM_MOUSELEAVE, 0, 0, GetTickCount(), {}});
      }
      break;
    case ClientMessage:
      // A window manager's delete request becomes WM_SYSCOMMAND SC_CLOSE. It is dropped while the
      // window or any ancestor is disabled.
      if (event.xclient.message_type == c.atoms().wmProtocols &&
          static_cast<Atom>(event.xclient.data.l[0]) == c.atoms().wmDeleteWindow && enabledForInput(w))
        queue.pushInput(MSG{w->hwnd, WM_SYSCOMMAND, SC_CLOSE, 0, GetTickCount(), {}});
      break;
    default: break;
  }
}

}  // namespace

namespace platform::win {

void PumpDisplay(ThreadQueue& queue) {
  // displayIfOpen never opens a connection, so a thread without one pumps nothing.
  x11::Connection* c = queue.displayIfOpen();
  if (!c || c->lost()) return;
  // The same tag that MakeHwnd uses, so this server's X window ids map back to handles.
  const int tag = ServerTag(DisplayString(c->display()));
  // lost() is checked before each event, so the loop stops once the connection is marked lost.
  while (!c->lost() && XPending(c->display())) {
    XEvent event;
    XNextEvent(c->display(), &event);
    handle(queue, *c, tag, event);
  }
}

// Starts a move (HTCAPTION) or a border resize. If the window manager supports _NET_WM_MOVERESIZE
// it does the work; otherwise the drag is recorded in this thread's InputState and onMotion
// carries it out.
void StartCaptionDrag(const WindowPtr& w, POINT screenPoint, LRESULT hit) {
  x11::Connection* c = w->connection;
  if (!c || c->lost()) return;
  Display* d = c->display();
  ::Window root, child;
  int rx, ry, wx, wy;
  unsigned state = 0;
  XQueryPointer(d, c->root(), &root, &child, &rx, &ry, &wx, &wy, &state);
  if (!(state & Button1Mask)) return;  // released before the press was handled
  // Maps hit codes to _NET_WM_MOVERESIZE directions, from 0 at top-left clockwise to 7 at left,
  // with 8 meaning move. Any other hit code starts nothing.
  static const std::pair<LRESULT, long> directions[] = {{HTTOPLEFT, 0},    {HTTOP, 1},         {HTTOPRIGHT, 2},
                                                        {HTRIGHT, 3},      {HTBOTTOMRIGHT, 4}, {HTBOTTOM, 5},
                                                        {HTBOTTOMLEFT, 6}, {HTLEFT, 7},        {HTCAPTION, 8}};
  long direction = -1;
  for (auto [code, dir] : directions)
    if (code == hit) direction = dir;
  if (direction < 0) return;
  if (hit != HTCAPTION) RefreshSizeLimits(w);  // the limits as the window answers them now
  if (c->windowManagerSupports(c->atoms().netWmMoveResize)) {
    // Releases the pointer grab made by the press, so the window manager can take the pointer.
    XUngrabPointer(d, CurrentTime);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w->xid;
    event.xclient.message_type = c->atoms().netWmMoveResize;
    event.xclient.format = 32;
    event.xclient.data.l[0] = screenPoint.x;
    event.xclient.data.l[1] = screenPoint.y;
    event.xclient.data.l[2] = direction;
    event.xclient.data.l[3] = 1;  // the left button
    event.xclient.data.l[4] = 1;  // asked by a normal program
    XSendEvent(d, c->root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(d);
    return;
  }
  // Holds the window's lock so the start rectangle is read whole. Because input is thread-local,
  // this must run on the thread that pumps this window's events.
  std::lock_guard lock(w->mutex);
  input.dragWindow = w->hwnd;
  input.dragHit = hit;
  input.dragStart = screenPoint;
  input.dragRect = w->rect;
}

}  // namespace platform::win

BOOL GetCursorPos(LPPOINT point) {
  platform::x11::Connection* c = ThreadQueue::Current().display();
  if (!c || !point) return FALSE;
  ::Window root, child;
  int rx = 0, ry = 0, wx, wy;
  unsigned state;
  // Only the root-relative position is used.
  XQueryPointer(c->display(), c->root(), &root, &child, &rx, &ry, &wx, &wy, &state);
  *point = POINT{rx, ry};
  return TRUE;
}

HWND SetCapture(HWND hwnd) {
  ThreadQueue& queue = ThreadQueue::Current();
  HWND previous = queue.capture;
  // The capture changes before WM_CAPTURECHANGED is sent, so the old window already sees the new
  // owner. Setting the same window again sends nothing.
  queue.capture = hwnd;
  if (previous && previous != hwnd) SendMessageW(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return previous;
}

BOOL ReleaseCapture() {
  ThreadQueue& queue = ThreadQueue::Current();
  // Always returns TRUE. The message goes out only when a capture existed.
  HWND previous = std::exchange(queue.capture, nullptr);
  if (previous) SendMessageW(previous, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() { return ThreadQueue::Current().capture; }

SHORT GetKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 255) return 0;
  // Only the down bit 0x8000 is reported; no toggle state is kept. Codes outside 0..255 give 0.
  return input.keys.test(static_cast<std::size_t>(virtualKey)) ? static_cast<SHORT>(0x8000) : 0;
}

// A fixed 500 ms, which is also the limit onButtonPress uses.
UINT GetDoubleClickTime() { return 500; }

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track) {
  if (!track) return FALSE;
  WindowPtr w = FindWindowObject(track->hwndTrack);
  if (!w || !w->thread->isCurrent()) return FALSE;
  // Without TME_CANCEL the named tracking is turned on; with it, that tracking is turned off. The
  // leave flag is consumed when the LeaveNotify arrives.
  const bool on = !(track->dwFlags & TME_CANCEL);
  if (track->dwFlags & TME_LEAVE) w->trackLeave = on;
  if (track->dwFlags & TME_HOVER) w->trackHover = on;
  return TRUE;
}
