// Internal: the record of one window of this process, and the process-wide table of them.
//
// The table is safe from any thread. A record's fields under `mutex` may be read from any thread;
// the rest belongs to the owner thread. HWND values are X window ids, tagged in the upper 32 bits
// with the X server they live on (0 for the first server the process used).
#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/messages.h"
#include "platform/window/thread_queue.h"
#include "platform/window/window_class.h"

namespace platform::x11 {
class Connection;
}

namespace platform::win {

struct WindowClass {
  std::wstring name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  HINSTANCE instance = nullptr;
};
std::shared_ptr<const WindowClass> FindClass(LPCWSTR name);

struct WindowPicture;   // paint.cpp: the client picture and update region
struct LayeredPicture;  // layered.cpp: the server-side picture of a layered window

struct WindowObject {
  WindowObject();
  ~WindowObject();

  HWND hwnd = nullptr;
  ::Window xid = 0;
  std::shared_ptr<ThreadQueue> thread;
  x11::Connection* connection = nullptr;  // the owner thread's
  std::shared_ptr<const WindowClass> cls;
  std::atomic<WNDPROC> proc{nullptr};

  mutable std::mutex mutex;
  DWORD style = 0;
  DWORD exStyle = 0;
  LONG_PTR userData = 0;
  LONG_PTR id = 0;
  HINSTANCE instance = nullptr;
  HWND parent = nullptr;  // WS_CHILD windows
  HWND owner = nullptr;   // top-level windows; may be another client's window
  RECT rect;              // screen coordinates; for children relative to the parent's client area
  std::wstring text;
  bool enabled = true;
  bool visible = false;
  bool minimized = false;
  bool maximized = false;
  RECT normalRect;  // the rectangle before maximising
  bool destroyed = false;
  BYTE layeredAlpha = 255;
  // WS_EX_LAYERED with SetLayeredWindowAttributes and no UpdateLayeredWindow picture: the window
  // shows what it paints, with the constant opacity.
  bool attributesLayered = false;

  // Owner thread only.
  GC gc = nullptr;
  bool activateOnMap = false;
  bool trackLeave = false;
  bool trackHover = false;
  POINT minTrack{0, 0};
  POINT maxTrack{0, 0};
  std::unique_ptr<WindowPicture> picture;
  std::unique_ptr<LayeredPicture> layered;
  std::optional<std::vector<XRectangle>> region;  // SetWindowRgn's, window coordinates

  bool isChild() const { return (style & 0x40000000u) != 0; }
  int width() const { return rect.right - rect.left; }
  int height() const { return rect.bottom - rect.top; }
};

using WindowPtr = std::shared_ptr<WindowObject>;

HWND MakeHwnd(int serverTag, ::Window xid);
::Window XidOf(HWND hwnd);
int ServerTagOf(HWND hwnd);
int ServerTag(const std::string& displayName);  // stable small number per display name

WindowPtr FindWindowObject(HWND hwnd);  // a live window of this process, any thread
void InsertWindow(const WindowPtr& window);
void RemoveWindow(HWND hwnd);
// Frees what a window holds besides its X window: device contexts, pictures and its graphics
// context. Xlib cannot be called once the server is lost; its part then stays behind.
void ReleaseServerSide(WindowObject& window);
std::vector<WindowPtr> AllWindows();
std::vector<WindowPtr> ChildrenOf(HWND hwnd);
std::vector<WindowPtr> OwnedBy(HWND hwnd);

// Calls the window procedure (current thread must own the window).
LRESULT CallProc(WindowObject& window, UINT msg, WPARAM wParam, LPARAM lParam);
// Runs fn on the owner thread of the window (directly when that is the current thread) and
// returns its result; 0 when that thread has ended.
LRESULT RunOnOwner(const WindowPtr& window, std::function<LRESULT()> fn);
// The top-level window containing hwnd (hwnd itself when top-level).
WindowPtr TopLevelOf(const WindowPtr& window);
// Screen position of the client area's origin.
POINT ClientOriginOnScreen(const WindowPtr& window);
// True when the window or an ancestor is a layered top-level window.
bool InLayeredWindow(const WindowPtr& window);

// Queries on a window of another client (or of any thread) through the current thread's own
// display connection; false when there is none or the window is gone.
bool WithForeignWindow(HWND hwnd, const std::function<void(x11::Connection&, ::Window)>& fn);

}  // namespace platform::win
