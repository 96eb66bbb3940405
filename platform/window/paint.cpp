// Update regions, WM_PAINT and window device contexts (window shapes: window_shape.cpp).
#include "platform/window/paint.h"

#include <algorithm>

#include "platform/gdi/gdi_object.h"
#include "platform/window/layered_picture.h"
#include "platform/window/window.h"
#include "platform/window/window_hints.h"
#include "platform/window/window_internal.h"
#include "platform/window/window_picture.h"
#include "platform/x11/connection.h"
#include "platform/x11/shm_image.h"

using namespace platform::win;

namespace platform::win {

// The update region starts out empty. The surface is created later, by PictureSurface.
WindowPicture::WindowPicture() : update(cairo_region_create()) {}

WindowPicture::~WindowPicture() {
  if (surface) cairo_surface_destroy(surface);
  cairo_region_destroy(update);
}

// Creates the picture on first use under the window's mutex, so two threads calling this at once
// end up with a single picture.
WindowPicture& PictureOf(WindowObject& w) {
  std::lock_guard lock(w.mutex);
  if (!w.picture) w.picture = std::make_unique<WindowPicture>();
  return *w.picture;
}

namespace {
// Records every DC that windowDc has handed out, so that a resized surface can be retargeted.
// Entries leave through releaseWindowDc or ForgetWindowDcs.
struct OpenDcs {
  std::mutex mutex;
  std::vector<std::pair<HWND, HDC>> dcs;  // window DCs not yet released
};
OpenDcs& openDcs() {
  // Never destroyed, so the registry stays usable during static destruction.
  static OpenDcs* o = new OpenDcs;
  return *o;
}
}  // namespace

// A zero size is raised to 1, so a 0 by 0 window gets a 1 by 1 surface. A surface of the right
// size is reused. Otherwise the old pixels are copied to the top-left corner of a new ARGB32
// surface.
cairo_surface_t* PictureSurface(WindowObject& w) {
  WindowPicture& picture = PictureOf(w);
  int width, height;
  {
    std::lock_guard lock(w.mutex);
    width = std::max(1, w.width());
    height = std::max(1, w.height());
  }
  if (picture.surface && cairo_image_surface_get_width(picture.surface) == width &&
      cairo_image_surface_get_height(picture.surface) == height)
    return picture.surface;
  cairo_surface_t* fresh = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (picture.surface) {  // keep what was drawn; the rest waits for WM_PAINT
    cairo_t* cr = cairo_create(fresh);
    cairo_set_source_surface(cr, picture.surface, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(picture.surface);
  }
  picture.surface = fresh;
  OpenDcs& o = openDcs();
  std::lock_guard lock(o.mutex);
  // DCs obtained before the resize would otherwise keep drawing onto the destroyed surface.
  for (auto& [hwnd, hdc] : o.dcs)
    if (hwnd == w.hwnd) platform::gdi::RetargetSurfaceDC(hdc, fresh);
  return fresh;
}

void ForgetWindowDcs(HWND hwnd) {
  OpenDcs& o = openDcs();
  std::lock_guard lock(o.mutex);
  std::erase_if(o.dcs, [hwnd](const auto& entry) { return entry.first == hwnd; });
}

// Clips the area to the surface. For example, {-10, 5, 50, 500} on a 40 by 300 surface puts {0, 5,
// 40, 300}. Nothing is put without a live connection and an existing surface.
void PresentPicture(WindowObject& w, const RECT& area) {
  if (!w.connection || w.connection->lost() || !w.picture || !w.picture->surface) return;
  WindowPtr self = FindWindowObject(w.hwnd);
  if (!self || InLayeredWindow(self)) return;  // only the layered picture shows there
  cairo_surface_t* surface = w.picture->surface;
  // Flushes pending cairo drawing before the raw pixel data is read.
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  RECT r{std::max<LONG>(0, area.left), std::max<LONG>(0, area.top), std::min<LONG>(width, area.right),
         std::min<LONG>(height, area.bottom)};
  if (r.right <= r.left || r.bottom <= r.top) return;
  // The shared-memory image is created on the first present and then reused.
  if (!w.picture->image)
    w.picture->image = std::make_unique<x11::ShmImage>(*w.connection, w.connection->depth(), w.connection->visual());
  // A window made translucent by SetLayeredWindowAttributes: without a compositing manager its
  // picture is scaled by the opacity (as if over black), children included.
  WindowPtr top = TopLevelOf(self);
  BYTE opacity = 255;
  {
    std::lock_guard lock(top->mutex);
    if (top->attributesLayered) opacity = top->layeredAlpha;
  }
  opacity = PictureOpacity(*top, opacity);
  w.picture->image->put(w.xid, w.gc, cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface),
                        r.left, r.top, r.right - r.left, r.bottom - r.top, x11::ShmImage::Transform{true, opacity});
}

// A layered window is repaired from its kept picture, and an ordinary window from its own surface.
// A window with no surface, outside a layered window, is invalidated, so that WM_PAINT redraws it.
void RepaintFromPicture(const WindowPtr& w, const RECT& area) {
  if (w->layered) {
    RepairLayered(*w, area);
  } else if (w->picture && w->picture->surface) {
    PresentPicture(*w, area);
  } else if (!InLayeredWindow(w)) {
    InvalidateRect(w->hwnd, &area, TRUE);
  }
}

}  // namespace platform::win

namespace {

// The present callback holds only a weak pointer, so an open DC does not keep the window alive.
// After each drawing it puts the drawn rectangle on screen while the window is still registered.
HDC windowDc(const WindowPtr& w) {
  std::weak_ptr<WindowObject> weak = w;
  HDC hdc = platform::gdi::CreateSurfaceDC(PictureSurface(*w), [weak](const RECT& drawn) {
    if (auto window = weak.lock(); window && FindWindowObject(window->hwnd)) PresentPicture(*window, drawn);
  });
  OpenDcs& o = openDcs();
  std::lock_guard lock(o.mutex);
  o.dcs.emplace_back(w->hwnd, hdc);
  return hdc;
}

// The DC is removed from the registry first, so a concurrent PictureSurface cannot retarget it
// while it is being released.
void releaseWindowDc(HDC hdc) {
  {
    OpenDcs& o = openDcs();
    std::lock_guard lock(o.mutex);
    std::erase_if(o.dcs, [hdc](const auto& entry) { return entry.second == hdc; });
  }
  platform::gdi::ReleaseSurfaceDC(hdc);
}

// Painting DCs are given out only for windows that belong to the calling thread.
WindowPtr ownWindow(HWND hwnd) {
  WindowPtr w = FindWindowObject(hwnd);
  return w && w->thread->isCurrent() ? w : nullptr;
}

}  // namespace

// An empty rectangle returns TRUE without marking anything. The rectangle is clipped to the client
// area: {-5, -5, 20, 20} on a 100 by 50 client adds 0,0 to 20,20. The erase request stays set
// until BeginPaint or until the region is validated down to empty.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  WindowPtr w = FindWindowObject(hwnd);
  if (!w) return FALSE;
  WindowPicture& picture = PictureOf(*w);
  bool paint;
  {
    std::lock_guard lock(w->mutex);
    cairo_rectangle_int_t client{0, 0, w->width(), w->height()};
    cairo_rectangle_int_t r = client;
    if (rect) {
      r = cairo_rectangle_int_t{rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top};
      if (r.width <= 0 || r.height <= 0) return TRUE;
    }
    cairo_region_t* area = cairo_region_create_rectangle(&r);
    cairo_region_intersect_rectangle(area, &client);
    cairo_region_union(picture.update, area);
    cairo_region_destroy(area);
    picture.erase = picture.erase || erase;
    paint = w->visible && !cairo_region_is_empty(picture.update);
  }
  if (paint && IsWindowVisible(hwnd)) w->thread->markPaint(hwnd);
  return TRUE;
}

// A null rectangle empties the whole region. The thread's paint mark is cleared only when nothing
// is left to update.
BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  WindowPtr w = FindWindowObject(hwnd);
  if (!w) return FALSE;
  WindowPicture& picture = PictureOf(*w);
  bool empty;
  {
    std::lock_guard lock(w->mutex);
    if (rect) {
      cairo_rectangle_int_t r{rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top};
      if (r.width > 0 && r.height > 0) cairo_region_subtract_rectangle(picture.update, &r);
    } else {
      cairo_region_destroy(picture.update);
      picture.update = cairo_region_create();
    }
    empty = cairo_region_is_empty(picture.update);
    if (empty) picture.erase = false;
  }
  if (empty) w->thread->clearPaint(hwnd);
  return TRUE;
}

// The rectangle gets the region's extents even when the region is empty. The result says whether
// anything is left to update.
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
  WindowPtr w = FindWindowObject(hwnd);
  if (!w) return FALSE;
  WindowPicture& picture = PictureOf(*w);
  std::lock_guard lock(w->mutex);
  cairo_rectangle_int_t box;
  cairo_region_get_extents(picture.update, &box);
  if (rect) *rect = RECT{box.x, box.y, box.x + box.width, box.y + box.height};
  return cairo_region_is_empty(picture.update) ? FALSE : TRUE;
}

// WM_PAINT is sent synchronously, and only to a visible window that has something to update.
BOOL UpdateWindow(HWND hwnd) {
  WindowPtr w = FindWindowObject(hwnd);
  if (!w) return FALSE;
  RECT r;
  if (IsWindowVisible(hwnd) && GetUpdateRect(hwnd, &r, FALSE)) SendMessageW(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

// The update region is swapped for an empty one, so invalidations made while painting collect for
// the next WM_PAINT. The taken region becomes the DC's clip. fErase is TRUE when an erase was
// requested and WM_ERASEBKGND returned 0.
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  WindowPtr w = ownWindow(hwnd);
  if (!w || !ps) return nullptr;
  WindowPicture& picture = PictureOf(*w);
  cairo_region_t* update;
  bool erase;
  {
    std::lock_guard lock(w->mutex);
    update = picture.update;
    picture.update = cairo_region_create();
    erase = picture.erase;
    picture.erase = false;
  }
  w->thread->clearPaint(hwnd);
  HDC hdc = windowDc(w);
  cairo_rectangle_int_t box;
  cairo_region_get_extents(update, &box);
  *ps = PAINTSTRUCT{};
  ps->hdc = hdc;
  ps->rcPaint = RECT{box.x, box.y, box.x + box.width, box.y + box.height};
  if (auto* dc = platform::gdi::Dc(hdc))
    dc->state.clip = update;  // the DC owns it now
  else
    cairo_region_destroy(update);
  ps->fErase = erase && SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) == 0;
  return hdc;
}

// The window argument is not used. The DC alone identifies what to release.
BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
  if (!ps || !ps->hdc) return FALSE;
  releaseWindowDc(ps->hdc);
  return TRUE;
}

// A null window gets a memory DC, which ReleaseDC later frees with DeleteDC.
HDC GetDC(HWND hwnd) {
  if (!hwnd) {
    HDC hdc = CreateCompatibleDC(nullptr);
    return hdc;
  }
  WindowPtr w = ownWindow(hwnd);
  return w ? windowDc(w) : nullptr;
}

// The whole-window DC is the same as the client DC, since both draw on the same picture surface.
HDC GetWindowDC(HWND hwnd) { return GetDC(hwnd); }

int ReleaseDC(HWND hwnd, HDC hdc) {
  if (!hwnd) return DeleteDC(hdc);
  releaseWindowDc(hdc);
  return 1;
}
