/*
 * Draws the game's X window with cairo and runs its event loop on one thread while other threads
 * change the status text or ask it to stop. A self-pipe joins the two: SetStatus and RequestQuit
 * write a byte to it, and Run polls the pipe alongside the X connection, repainting when the pipe
 * is readable. The status lines are guarded by the mutex and the quit flag is atomic. Open must
 * come before Run for a window to appear; without a display Run waits on the pipe alone.
 */
#include "tools/game/game_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <cairo.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <mutex>

namespace game {

struct GameWindow::Impl {
  Display* display = nullptr;
  Window window = 0;
  Atom deleteWindow = 0;
  int width = 0;
  int height = 0;
  // Read end at index 0, write end at index 1; both are -1 when the pipe could not be created.
  int wakePipe[2] = {-1, -1};
  std::atomic<bool> quit{false};
  std::mutex mutex;
  std::vector<std::string> lines;

  void wake() {
    if (wakePipe[1] >= 0) {
      char byte = 1;
      // One byte is enough; Run drains whatever has piled up with a single read.
      [[maybe_unused]] auto n = write(wakePipe[1], &byte, 1);
    }
  }

  // A fresh cairo surface is made for each paint at the size recorded by Open.
  void paint() {
    cairo_surface_t* surface =
        cairo_xlib_surface_create(display, window, DefaultVisual(display, DefaultScreen(display)), width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, height);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.10, 0.12, 0.28);
    cairo_pattern_add_color_stop_rgb(sky, 0.6, 0.30, 0.18, 0.38);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.06, 0.05, 0.10);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);

    // Mountains on the horizon.
    cairo_set_source_rgb(cr, 0.08, 0.07, 0.14);
    cairo_move_to(cr, 0, height * 0.75);
    // The horizon is sampled every 16 pixels around 66% of the height, with two sine waves of
    // different period adding up to at most 9% either way; the outline then closes along the
    // bottom edge.
    for (int x = 0; x <= width; x += 16)
      cairo_line_to(cr, x, height * (0.66 + 0.06 * std::sin(x * 0.011) + 0.03 * std::sin(x * 0.047 + 1.3)));
    cairo_line_to(cr, width, height);
    cairo_line_to(cr, 0, height);
    cairo_fill(cr);

    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 56);
    cairo_set_source_rgb(cr, 0.96, 0.84, 0.54);
    cairo_move_to(cr, 48, 110);
    cairo_show_text(cr, "ORMAVEL");

    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 18);
    cairo_set_source_rgb(cr, 0.90, 0.88, 0.96);
    // The lock covers only the status text drawing, so SetStatus waits at most for that part.
    std::lock_guard lock(mutex);
    double y = 160;
    // Lines start at y 160 and step 28 pixels, so the fourth line's baseline sits at 244.
    for (const auto& line : lines) {
      cairo_move_to(cr, 50, y);
      cairo_show_text(cr, line.c_str());
      y += 28;
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    // Without the flush the drawing could sit in Xlib's output buffer until the next request.
    XFlush(display);
  }
};

GameWindow::GameWindow() : impl_(std::make_unique<Impl>()) {
  // On failure both ends become -1, which makes wake do nothing.
  if (pipe(impl_->wakePipe) != 0) impl_->wakePipe[0] = impl_->wakePipe[1] = -1;
}

GameWindow::~GameWindow() {
  // Only an opened display has a window to destroy.
  if (impl_->display) {
    XDestroyWindow(impl_->display, impl_->window);
    XCloseDisplay(impl_->display);
  }
  for (int fd : impl_->wakePipe)
    if (fd >= 0) close(fd);
}

bool GameWindow::Open(const std::string& title, int width, int height) {
  impl_->display = XOpenDisplay(nullptr);
  if (!impl_->display) return false;
  Display* display = impl_->display;
  int screen = DefaultScreen(display);
  impl_->width = width;
  impl_->height = height;
  // Centres the window: on a 2560x1440 screen a 960x540 window goes to 800, 450.
  int x = (DisplayWidth(display, screen) - width) / 2;
  int y = (DisplayHeight(display, screen) - height) / 2;
  impl_->window = XCreateSimpleWindow(display, RootWindow(display, screen), x, y, width, height, 0, 0, 0);
  Window window = impl_->window;

  XStoreName(display, window, title.c_str());
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  // _NET_WM_NAME carries the title as UTF-8 for window managers that read it, alongside the plain
  // WM_NAME set by XStoreName.
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
  XClassHint classHint{const_cast<char*>("ormavel"), const_cast<char*>("Ormavel")};
  XSetClassHint(display, window, &classHint);
  impl_->deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  // Registering WM_DELETE_WINDOW turns the close button into a ClientMessage that Run handles,
  // instead of the window manager cutting the connection.
  XSetWMProtocols(display, window, &impl_->deleteWindow, 1);
  XSelectInput(display, window, ExposureMask | KeyPressMask | StructureNotifyMask);
  XMapRaised(display, window);
  XFlush(display);
  return true;
}

void GameWindow::SetStatus(std::vector<std::string> lines) {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->lines = std::move(lines);
  }
  // Waking makes Run repaint with the new lines.
  impl_->wake();
}

void GameWindow::RequestQuit() {
  impl_->quit = true;
  // The byte breaks Run out of poll so it sees quit.
  impl_->wake();
}

void GameWindow::Run(const std::function<void(const std::string&)>& onKey) {
  Display* display = impl_->display;
  while (!impl_->quit) {
    // revents starts at 0, so when poll is skipped below, the pipe is not read this round.
    pollfd fds[2] = {{impl_->wakePipe[0], POLLIN, 0}, {display ? ConnectionNumber(display) : -1, POLLIN, 0}};
    // Events already queued in Xlib do not make the socket readable, so poll runs only when that
    // queue is empty, and then blocks with no timeout.
    if (!display || XPending(display) == 0) poll(fds, display ? 2 : 1, -1);
    if (fds[0].revents & POLLIN) {
      char buffer[64];
      // One read drains up to 64 pending wake bytes, so several quick SetStatus calls lead to a
      // single repaint.
      [[maybe_unused]] auto n = read(impl_->wakePipe[0], buffer, sizeof buffer);
      if (display) impl_->paint();
    }
    while (display && XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      // A count of 0 marks the last Expose of a series, so one paint covers them all.
      if (event.type == Expose && event.xexpose.count == 0) {
        impl_->paint();
      } else if (event.type == KeyPress) {
        // Index 0 gives the unshifted keysym, so P with Shift still arrives as "p".
        KeySym key = XLookupKeysym(&event.xkey, 0);
        const char* name = XKeysymToString(key);
        if (name) onKey(name);
      } else if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == impl_->deleteWindow) {
        // Setting quit ends the loop once the remaining queued events are handled.
        impl_->quit = true;
      }
    }
  }
}

}  // namespace game
