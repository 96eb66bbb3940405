#include "platform/x11/connection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/kernel/debug_output.h"

namespace platform::x11 {

namespace {
thread_local ErrorTrap* currentTrap = nullptr;

int handleIoError(Display*) { return 0; }  // the per-display exit handler does the rest

// A thread that ends while the process exits (a detached worker that saw the launcher close)
// closes its connection from its thread-exit handlers, at the same time as the exit tears down
// Xlib's and its extensions' own data: that close crashes now and then. Once the exit has begun,
// connections are left for the kernel to close; the gate makes sure no close is under way when
// the teardown starts.
struct CloseGate {
  std::mutex mutex;
  bool processExiting = false;
};

CloseGate& closeGate() {
  static CloseGate* gate = new CloseGate;  // never destroyed: threads may close after static destruction
  return *gate;
}

void prepareXlib() {
  static std::once_flag once;
  std::call_once(once, [] {
    XInitThreads();
    XSetErrorHandler(handleXError);
    XSetIOErrorHandler(handleIoError);
    // Handlers registered now run before the libraries' own teardown at exit.
    std::atexit([] {
      std::lock_guard lock(closeGate().mutex);
      closeGate().processExiting = true;
    });
  });
}

Visual* findArgbVisual(Display* display, int screen) {
  XVisualInfo templ{};
  templ.screen = screen;
  templ.depth = 32;
  templ.c_class = TrueColor;
  int count = 0;
  XVisualInfo* infos = XGetVisualInfo(display, VisualScreenMask | VisualDepthMask | VisualClassMask, &templ, &count);
  Visual* found = nullptr;
  for (int i = 0; i < count && !found; ++i) {
    XRenderPictFormat* format = XRenderFindVisualFormat(display, infos[i].visual);
    if (format && format->type == PictTypeDirect && format->direct.alphaMask) found = infos[i].visual;
  }
  if (infos) XFree(infos);
  return found;
}
}  // namespace

int handleXError(Display* display, XErrorEvent* error) {
  for (ErrorTrap* trap = currentTrap; trap; trap = trap->previous_) {
    if (trap->display_ == display) {
      ++trap->errors_;
      return 0;
    }
  }
  char text[128] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  OutputDebugStringA(
      (std::string("X error: ") + text + " (request " + std::to_string(static_cast<int>(error->request_code)) + ")")
          .c_str());
  return 0;
}

ErrorTrap::ErrorTrap(Display* display) : display_(display), previous_(currentTrap) { currentTrap = this; }

ErrorTrap::~ErrorTrap() {
  XSync(display_, False);
  currentTrap = previous_;
}

bool ErrorTrap::failed() {
  XSync(display_, False);
  return errors_ != 0;
}

std::unique_ptr<Connection> Connection::Open(std::function<void()> onLost) {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return nullptr;
  prepareXlib();
  // A busy server refuses (EAGAIN) or drops (ECONNRESET) new connections for a moment: try
  // again, for a second at most. A missing server (ENOENT, ECONNREFUSED) fails at once. A server
  // that refuses us for good also leaves EAGAIN behind, and may take a while to say so each
  // time, hence the deadline rather than a count.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  Display* display = nullptr;
  for (auto wait = std::chrono::milliseconds(5);; wait = std::min(wait * 2, std::chrono::milliseconds(250))) {
    errno = 0;
    display = XOpenDisplay(name);
    if (display || (errno != EAGAIN && errno != ECONNRESET)) break;
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= decltype(left)::zero()) break;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(wait, left));
  }
  if (!display) return nullptr;
  std::unique_ptr<Connection> c(new Connection);
  c->display_ = display;
  c->onLost_ = std::move(onLost);
  XSetIOErrorExitHandler(display, &Connection::onIoErrorExit, c.get());
  c->screen_ = DefaultScreen(display);
  c->root_ = RootWindow(display, c->screen_);

  const char* names[] = {"WM_PROTOCOLS",
                         "WM_DELETE_WINDOW",
                         "WM_STATE",
                         "WM_CHANGE_STATE",
                         "_NET_WM_NAME",
                         "UTF8_STRING",
                         "_NET_SUPPORTED",
                         "_NET_WM_MOVERESIZE",
                         "_NET_CLIENT_LIST",
                         "_NET_WORKAREA",
                         "_NET_ACTIVE_WINDOW",
                         "_NET_WM_PID",
                         "_MOTIF_WM_HINTS",
                         "_NET_WM_STATE",
                         "_NET_WM_STATE_MAXIMIZED_HORZ",
                         "_NET_WM_STATE_MAXIMIZED_VERT",
                         "_NET_WM_STATE_ABOVE",
                         "_NET_WM_WINDOW_TYPE",
                         "_NET_WM_WINDOW_TYPE_DIALOG"};
  constexpr int kNames = sizeof names / sizeof names[0];
  Atom atoms[kNames + 1];
  XInternAtoms(display, const_cast<char**>(names), kNames, False, atoms);
  std::string cm = "_NET_WM_CM_S" + std::to_string(c->screen_);
  atoms[kNames] = XInternAtom(display, cm.c_str(), False);
  static_assert(sizeof(Atoms) == sizeof(atoms));
  std::memcpy(&c->atoms_, atoms, sizeof atoms);

  if (Visual* argb = findArgbVisual(display, c->screen_)) {
    c->visual_ = argb;
    c->depth_ = 32;
    c->colormap_ = XCreateColormap(display, c->root_, argb, AllocNone);
    c->ownColormap_ = true;
  } else {
    c->visual_ = DefaultVisual(display, c->screen_);
    c->depth_ = DefaultDepth(display, c->screen_);
    c->colormap_ = DefaultColormap(display, c->screen_);
  }
  int major = 0, minor = 0;
  Bool pixmaps = False;
  c->hasShm_ = XShmQueryVersion(display, &major, &minor, &pixmaps) && std::getenv("QELD_NO_SHM") == nullptr;
  int eventBase = 0, errorBase = 0;
  c->hasShape_ = XShapeQueryExtension(display, &eventBase, &errorBase);
  return c;
}

Connection::~Connection() {
  if (!display_) return;
  if (lost_) return;  // Xlib cannot talk to a lost server; its memory is left behind
  std::lock_guard lock(closeGate().mutex);
  if (closeGate().processExiting) return;
  if (ownColormap_) XFreeColormap(display_, colormap_);
  XCloseDisplay(display_);
}

void Connection::onIoErrorExit(Display*, void* self) {
  auto* c = static_cast<Connection*>(self);
  if (c->lost_) return;
  c->lost_ = true;
  OutputDebugStringA("X display connection lost");
  if (c->onLost_) c->onLost_();
}

bool Connection::windowManagerSupports(Atom atom) const {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(display_, root_, atoms_.netSupported, 0, 4096, False, XA_ATOM, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    if (format == 32) {
      auto* list = reinterpret_cast<unsigned long*>(data);
      for (unsigned long i = 0; i < count && !found; ++i) found = list[i] == atom;
    }
    XFree(data);
  }
  return found;
}

bool Connection::compositorRunning() const { return XGetSelectionOwner(display_, atoms_.netCmSelection) != 0; }

int Connection::screenWidth() const { return DisplayWidth(display_, screen_); }
int Connection::screenHeight() const { return DisplayHeight(display_, screen_); }

std::string ReadTextProperty(Display* display, Window window, Atom property, Atom utf8Type) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string text;
  if (XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after,
                         &data) != Success)
    return text;
  if (data && format == 8) {
    if (type == utf8Type) {
      text.assign(reinterpret_cast<char*>(data), count);
    } else {  // STRING or COMPOUND_TEXT: let Xlib convert
      XTextProperty property{data, type, format, count};
      char** list = nullptr;
      int n = 0;
      if (Xutf8TextPropertyToTextList(display, &property, &list, &n) >= Success && list) {
        for (int i = 0; i < n; ++i) text += list[i];
        XFreeStringList(list);
      }
    }
  }
  if (data) XFree(data);
  return text;
}

}  // namespace platform::x11
