// Layered windows: the premultiplied picture goes into the window (MIT-SHM when available);
// the window is shaped from the picture's alpha.
#include "platform/window/layered.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/gdi_object.h"
#include "platform/window/layered_picture.h"
#include "platform/window/paint.h"
#include "platform/window/window.h"
#include "platform/window/window_hints.h"
#include "platform/window/window_internal.h"
#include "platform/window/window_shape.h"
#include "platform/x11/connection.h"

using namespace platform::win;

namespace platform::win {

LayeredPicture::LayeredPicture(x11::Connection& c, ::Window window, int w, int h)
    : connection(c), width(w), height(h), image(c, c.depth(), c.visual()) {
  XGCValues values{};
  values.subwindow_mode = IncludeInferiors;  // child windows of a layered window show its picture
  values.graphics_exposures = False;
  gc = XCreateGC(c.display(), window, GCSubwindowMode | GCGraphicsExposures, &values);
}

LayeredPicture::~LayeredPicture() {
  if (source) cairo_surface_destroy(source);
  if (connection.lost()) return;
  XFreeGC(connection.display(), gc);
}

void LayeredPicture::Keep(cairo_surface_t* surface, int x, int y, x11::ShmImage::Transform how) {
  cairo_surface_reference(surface);
  if (source) cairo_surface_destroy(source);
  source = surface;
  sourceX = x;
  sourceY = y;
  transform = how;
}

void RepairLayered(WindowObject& w, const RECT& area) {
  LayeredPicture* p = w.layered.get();
  if (!p || !p->source || w.connection->lost()) return;
  const RECT r{std::max<LONG>(0, area.left), std::max<LONG>(0, area.top), std::min<LONG>(p->width, area.right),
               std::min<LONG>(p->height, area.bottom)};
  if (r.right <= r.left || r.bottom <= r.top) return;
  cairo_surface_flush(p->source);
  const int stride = cairo_image_surface_get_stride(p->source);
  const std::uint8_t* origin = cairo_image_surface_get_data(p->source) + static_cast<std::size_t>(p->sourceY) * stride +
                               static_cast<std::size_t>(p->sourceX) * 4;
  p->image.put(w.xid, p->gc, origin, stride, r.left, r.top, r.right - r.left, r.bottom - r.top, p->transform);
}

}  // namespace platform::win

namespace {

// 1 bit per pixel, rows padded to bytes, least significant bit first: a pixel is inside when
// alpha is left after the constant opacity. Returns true when every pixel is inside.
bool buildMask(const std::uint8_t* pixels, int stride, int width, int height, unsigned opacity,
               std::vector<std::uint8_t>& mask) {
  // The smallest alpha that keeps at least 1 after scaling by opacity / 255 (rounded).
  unsigned minAlpha = 1;
  while (minAlpha < 256 && minAlpha * opacity < 128) ++minAlpha;
  const int rowBytes = (width + 7) / 8;
  mask.assign(static_cast<std::size_t>(rowBytes) * height, 0);
  unsigned all = 0xFF;
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(pixels + static_cast<std::size_t>(y) * stride);
    std::uint8_t* bits = mask.data() + static_cast<std::size_t>(y) * rowBytes;
    int x = 0;
    for (; x + 8 <= width; x += 8) {
      unsigned byte = 0;
      for (int i = 0; i < 8; ++i) byte |= static_cast<unsigned>((row[x + i] >> 24) >= minAlpha) << i;
      bits[x >> 3] = static_cast<std::uint8_t>(byte);
      all &= byte;
    }
    for (; x < width; ++x) {
      const bool inside = (row[x] >> 24) >= minAlpha;
      bits[x >> 3] = static_cast<std::uint8_t>(bits[x >> 3] | (static_cast<unsigned>(inside) << (x & 7)));
      if (!inside) all = 0;
    }
  }
  return all == 0xFF;
}

void applyShape(WindowObject& w, LayeredPicture& p, std::vector<std::uint8_t>& mask, bool full) {
  if (!w.connection->hasShape()) return;
  if (full) {
    if (p.shaped) ApplyBoundingShape(w, nullptr, 0, 0);  // the window region alone, if any
    p.shaped = false;
    p.mask.clear();
    return;
  }
  if (p.shaped && mask == p.mask) return;  // unchanged: spare the server
  p.mask.swap(mask);
  p.shaped = true;
  ApplyBoundingShape(w, &p.mask, p.width, p.height);
}

}  // namespace

BOOL UpdateLayeredWindow(HWND hwnd, HDC, POINT* dstPoint, SIZE* size, HDC src, POINT* srcPoint, COLORREF,
                         BLENDFUNCTION* blend, DWORD flags) {
  WindowPtr w = FindWindowObject(hwnd);
  if (!w || !w->thread->isCurrent() || w->isChild() || !w->connection || w->connection->lost()) return FALSE;
  RECT rect;
  BYTE windowAlpha;
  {
    std::lock_guard lock(w->mutex);
    if (!(w->exStyle & WS_EX_LAYERED)) return FALSE;
    rect = w->rect;
    windowAlpha = w->layeredAlpha;
    w->attributesLayered = false;  // from now on the window shows the pictures given here
  }
  if (dstPoint || size) {
    RECT moved = rect;
    if (dstPoint)
      moved = RECT{dstPoint->x, dstPoint->y, dstPoint->x + (rect.right - rect.left),
                   dstPoint->y + (rect.bottom - rect.top)};
    if (size) {
      moved.right = moved.left + size->cx;
      moved.bottom = moved.top + size->cy;
    }
    PlaceWindow(w, moved, false);
    rect = moved;
  }
  if (!src) return TRUE;
  cairo_surface_t* surface = platform::gdi::TargetOf(src);
  if (!surface) return FALSE;
  cairo_surface_flush(surface);
  const int width = size ? size->cx : rect.right - rect.left;
  const int height = size ? size->cy : rect.bottom - rect.top;
  const int sx = srcPoint ? srcPoint->x : 0, sy = srcPoint ? srcPoint->y : 0;
  if (width <= 0 || height <= 0 || sx < 0 || sy < 0 || sx + width > cairo_image_surface_get_width(surface) ||
      sy + height > cairo_image_surface_get_height(surface))
    return FALSE;
  const int stride = cairo_image_surface_get_stride(surface);
  const std::uint8_t* pixels =
      cairo_image_surface_get_data(surface) + static_cast<std::size_t>(sy) * stride + static_cast<std::size_t>(sx) * 4;

  if (!w->layered || w->layered->width != width || w->layered->height != height)
    w->layered = std::make_unique<LayeredPicture>(*w->connection, w->xid, width, height);
  LayeredPicture& p = *w->layered;
  const bool opaque = (flags & ULW_OPAQUE) || !(flags & ULW_ALPHA) || (blend && !(blend->AlphaFormat & AC_SRC_ALPHA));
  unsigned opacity = PictureOpacity(*w, windowAlpha);  // else the compositor applies it
  if ((flags & ULW_ALPHA) && blend) opacity = opacity * blend->SourceConstantAlpha / 255;

  std::vector<std::uint8_t> mask;
  const bool full = opaque || buildMask(pixels, stride, width, height, opacity, mask);
  applyShape(*w, p, mask, full);  // first the shape, so no unshaped picture shows
  // The window shows the program's own pixels, by reference: exposure is repaired from them, and
  // no second copy of the picture is kept. put() returns once the server has the picture: every
  // client sees it when we return.
  p.Keep(surface, sx, sy,
         platform::x11::ShmImage::Transform{opaque, static_cast<std::uint8_t>(opaque ? 255 : opacity)});
  RepairLayered(*w, RECT{0, 0, width, height});
  return TRUE;
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF, BYTE alpha, DWORD flags) {
  WindowPtr w = FindWindowObject(hwnd);
  if (!w) return FALSE;
  return static_cast<BOOL>(RunOnOwner(w, [w, alpha, flags]() -> LRESULT {
    {
      std::lock_guard lock(w->mutex);
      if (!(w->exStyle & WS_EX_LAYERED)) return FALSE;
      if (!(flags & LWA_ALPHA)) return TRUE;
      w->layeredAlpha = alpha;
      // A window not yet given a picture by UpdateLayeredWindow shows what it paints.
      if (!w->layered) w->attributesLayered = true;
    }
    ApplyOpacityProperty(*w, alpha);
    InvalidateRect(w->hwnd, nullptr, FALSE);  // shown again with the new opacity
    return TRUE;
  }));
}
