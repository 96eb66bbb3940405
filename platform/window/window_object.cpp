/*
 * Holds the process-wide table that maps each HWND to its WindowObject and each display name to a
 * small server tag, along with the helpers built on it: handle packing, lookups, snapshots of
 * children and owned windows, and teardown when a thread ends. Walks up the parent chain take each
 * window's lock only briefly and look the parent up again in the table, so a chain stops at the
 * first parent that is not in it. RunOnOwner carries a call over to the window's thread and blocks
 * the caller until it is done.
 */
#include "platform/window/window_object.h"

#include <X11/Xlib.h>

#include <map>
#include <unordered_map>

#include "platform/window/layered_picture.h"
#include "platform/window/window.h"
#include "platform/window/window_picture.h"
#include "platform/x11/connection.h"

namespace platform::win {

namespace {

struct Table {
  std::mutex mutex;
  std::unordered_map<HWND, WindowPtr> windows;
  std::map<std::string, int> serverTags;
};
Table& table() {
  static Table* t = new Table;  // never destroyed: threads may end during exit
  return *t;
}

}  // namespace

WindowObject::WindowObject() = default;
WindowObject::~WindowObject() = default;

// The server tag goes in the upper 32 bits and the X id in the lower 32, so equal X ids on two
// servers give different handles: tag 1 with id 0x400001 gives 0x100400001.
HWND MakeHwnd(int serverTag, ::Window xid) {
  return reinterpret_cast<HWND>((static_cast<std::uintptr_t>(serverTag) << 32) | static_cast<std::uintptr_t>(xid));
}
::Window XidOf(HWND hwnd) { return static_cast<::Window>(reinterpret_cast<std::uintptr_t>(hwnd) & 0xFFFFFFFFu); }
int ServerTagOf(HWND hwnd) { return static_cast<int>(reinterpret_cast<std::uintptr_t>(hwnd) >> 32); }

int ServerTag(const std::string& displayName) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  // emplace keeps an existing entry, so a display name keeps its first tag; new names get 0, 1, 2
  // in order of first use.
  auto [it, added] = t.serverTags.emplace(displayName, static_cast<int>(t.serverTags.size()));
  return it->second;
}

WindowPtr FindWindowObject(HWND hwnd) {
  if (!hwnd) return nullptr;
  Table& t = table();
  std::lock_guard lock(t.mutex);
  auto it = t.windows.find(hwnd);
  return it == t.windows.end() ? nullptr : it->second;
}

void InsertWindow(const WindowPtr& window) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  t.windows[window->hwnd] = window;
}

void RemoveWindow(HWND hwnd) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  t.windows.erase(hwnd);
}

std::vector<WindowPtr> AllWindows() {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  std::vector<WindowPtr> all;
  for (auto& [hwnd, w] : t.windows) all.push_back(w);
  return all;
}

std::vector<WindowPtr> ChildrenOf(HWND hwnd) {
  std::vector<WindowPtr> children;
  // The snapshot releases the table lock before each window's own lock is taken.
  for (auto& w : AllWindows()) {
    std::lock_guard lock(w->mutex);
    if (w->parent == hwnd) children.push_back(w);
  }
  return children;
}

std::vector<WindowPtr> OwnedBy(HWND hwnd) {
  std::vector<WindowPtr> owned;
  for (auto& w : AllWindows()) {
    std::lock_guard lock(w->mutex);
    if (w->owner == hwnd) owned.push_back(w);
  }
  return owned;
}

void ReleaseServerSide(WindowObject& window) {
  ForgetWindowDcs(window.hwnd);
  window.layered.reset();
  window.picture.reset();
  // On a lost connection the GC is not freed, only forgotten.
  if (window.connection && !window.connection->lost() && window.gc) XFreeGC(window.connection->display(), window.gc);
  window.gc = nullptr;
}

void ForgetThreadWindows(ThreadQueue& queue) {
  for (auto& w : AllWindows()) {
    if (w->thread.get() != &queue) continue;
    {
      std::lock_guard lock(w->mutex);
      w->destroyed = true;
    }
    ReleaseServerSide(*w);  // the X window itself goes with the thread's connection
    RemoveWindow(w->hwnd);
  }
}

LRESULT CallProc(WindowObject& window, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = window.proc.load();
  return proc ? proc(window.hwnd, msg, wParam, lParam) : DefWindowProcW(window.hwnd, msg, wParam, lParam);
}

LRESULT RunOnOwner(const WindowPtr& window, std::function<LRESULT()> fn) {
  if (window->thread->isCurrent()) return fn();
  auto sent = std::make_shared<SentMessage>();
  sent->hwnd = window->hwnd;
  sent->call = std::move(fn);
  sent->sender = ThreadQueue::CurrentShared();
  // If the owner's queue refuses the call, it never runs and the result is 0.
  if (!window->thread->enqueueSent(sent)) return 0;
  sent->sender->waitFor(sent->done);
  return sent->result;
}

WindowPtr TopLevelOf(const WindowPtr& window) {
  WindowPtr w = window;
  for (;;) {
    HWND parent;
    {
      std::lock_guard lock(w->mutex);
      parent = w->parent;
    }
    // A parent that is not in the table ends the walk, and the last window found counts as the
    // top-level window.
    WindowPtr up = parent ? FindWindowObject(parent) : nullptr;
    if (!up) return w;
    w = up;
  }
}

POINT ClientOriginOnScreen(const WindowPtr& window) {
  POINT origin{0, 0};
  WindowPtr w = window;
  while (w) {
    HWND parent;
    {
      std::lock_guard lock(w->mutex);
      // Offsets add up along the chain: a child at (10, 5) in a top-level window at (100, 200) has
      // its client origin at (110, 205).
      origin.x += w->rect.left;
      origin.y += w->rect.top;
      parent = w->parent;
    }
    w = parent ? FindWindowObject(parent) : nullptr;
  }
  return origin;
}

bool InLayeredWindow(const WindowPtr& window) {
  WindowPtr top = TopLevelOf(window);
  std::lock_guard lock(top->mutex);
  return (top->exStyle & 0x00080000u) != 0 && !top->attributesLayered;
}

bool WithForeignWindow(HWND hwnd, const std::function<void(x11::Connection&, ::Window)>& fn) {
  if (!hwnd) return false;
  x11::Connection* connection = ThreadQueue::Current().display();
  if (!connection) return false;
  // A handle tagged for another display is refused before any X request is made.
  if (ServerTagOf(hwnd) != ServerTag(DisplayString(connection->display()))) return false;
  ::Window xid = XidOf(hwnd);
  XWindowAttributes attributes;
  x11::ErrorTrap trap(connection->display());
  if (!XGetWindowAttributes(connection->display(), xid, &attributes) || trap.failed()) return false;
  fn(*connection, xid);
  // X errors raised by fn itself also make the result false.
  return !trap.failed();
}

}  // namespace platform::win
