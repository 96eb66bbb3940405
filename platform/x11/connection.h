// One X display connection, opened by a UI thread for its windows and used only by that thread.
//
// Xlib is made thread-aware before the first connection opens. A lost server does not end the
// process: the connection is marked lost, a debug line is written, and the owner is told through
// the callback given to Open (which runs on the owner thread, inside the failing Xlib call).
// Test seam: with QELD_NO_SHM set in the environment, MIT-SHM is not used (plain XPutImage).
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <memory>
#include <string>

namespace platform::x11 {

struct Atoms {
  Atom wmProtocols, wmDeleteWindow, wmState, wmChangeState, netWmName, utf8String, netSupported, netWmMoveResize,
      netClientList, netWorkArea, netActiveWindow, netWmPid, motifWmHints, netWmState, netWmStateMaxH, netWmStateMaxV,
      netWmStateAbove, netWmWindowType, netWmWindowTypeDialog, netCmSelection;
};

class Connection {
 public:
  // Null when there is no display (DISPLAY unset or the server refuses).
  static std::unique_ptr<Connection> Open(std::function<void()> onLost);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Display* display() const { return display_; }
  int fd() const { return ConnectionNumber(display_); }
  int screen() const { return screen_; }
  Window root() const { return root_; }
  const Atoms& atoms() const { return atoms_; }
  bool lost() const { return lost_; }

  // The 32-bit visual with an alpha channel, else the default visual.
  Visual* visual() const { return visual_; }
  int depth() const { return depth_; }
  Colormap colormap() const { return colormap_; }
  bool hasArgb() const { return depth_ == 32; }
  bool hasShm() const { return hasShm_; }
  bool hasShape() const { return hasShape_; }

  // True when a window manager announces support for the atom in _NET_SUPPORTED.
  bool windowManagerSupports(Atom atom) const;
  bool compositorRunning() const;
  int screenWidth() const;
  int screenHeight() const;

 private:
  Connection() = default;
  static void onIoErrorExit(Display*, void* self);

  Display* display_ = nullptr;
  int screen_ = 0;
  Window root_ = 0;
  Atoms atoms_{};
  Visual* visual_ = nullptr;
  int depth_ = 0;
  Colormap colormap_ = 0;
  bool ownColormap_ = false;
  bool hasShm_ = false;
  bool hasShape_ = false;
  bool lost_ = false;
  std::function<void()> onLost_;
};

int handleXError(Display* display, XErrorEvent* error);  // the process-wide handler

// Collects X protocol errors raised on this thread while it lives, instead of reporting them.
// Synchronises with the server before it reads the result. Nestable per thread.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;
  bool failed();  // syncs, then tells whether any error came

 private:
  friend int handleXError(Display*, XErrorEvent*);
  Display* display_;
  ErrorTrap* previous_;
  int errors_ = 0;
};

// Reads a text property as UTF-8 (UTF8_STRING, STRING or COMPOUND_TEXT); empty when absent.
std::string ReadTextProperty(Display* display, Window window, Atom property, Atom utf8Type);

}  // namespace platform::x11
