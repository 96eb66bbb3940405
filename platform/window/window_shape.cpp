// Window shapes: SetWindowRgn and its combination with a layered window's mask (window_shape.h).
#include "platform/window/window_shape.h"

#include <X11/extensions/shape.h>

#include "platform/gdi/gdi_object.h"
#include "platform/window/layered_picture.h"
#include "platform/window/paint.h"
#include "platform/x11/connection.h"

namespace platform::win {

// Rebuilds the whole bounding shape from both parts on each call. The mask is set first, and the
// window region is then intersected with it, so the window shows only where both allow. A region
// alone replaces the shape, and with neither part the shape is reset to None, which makes the
// window unshaped again. Nothing happens without a live connection that has the Shape extension.
void ApplyBoundingShape(WindowObject& w, const std::vector<std::uint8_t>* mask, int width, int height) {
  if (!w.connection || w.connection->lost() || !w.connection->hasShape()) return;
  Display* d = w.connection->display();
  if (mask) {
    Pixmap bitmap = XCreateBitmapFromData(d, w.xid, reinterpret_cast<const char*>(mask->data()),
                                          static_cast<unsigned>(width), static_cast<unsigned>(height));
    XShapeCombineMask(d, w.xid, ShapeBounding, 0, 0, bitmap, ShapeSet);
    XFreePixmap(d, bitmap);
  }
  if (w.region) {
    XShapeCombineRectangles(d, w.xid, ShapeBounding, 0, 0, w.region->data(), static_cast<int>(w.region->size()),
                            mask ? ShapeIntersect : ShapeSet, YXBanded);
  } else if (!mask) {
    XShapeCombineMask(d, w.xid, ShapeBounding, 0, 0, None, ShapeSet);
  }
  XFlush(d);
}

}  // namespace platform::win

using namespace platform::win;

// Returns 0 unless the window belongs to the calling thread and its connection is live and has the
// Shape extension. A null handle drops the window region.
int SetWindowRgn(HWND hwnd, HRGN handle, BOOL) {
  WindowPtr w = FindWindowObject(hwnd);
  if (!w || !w->thread->isCurrent() || !w->connection || w->connection->lost() || !w->connection->hasShape()) return 0;
  if (!handle) {
    w->region.reset();
  } else {
    auto* region = platform::gdi::As<platform::gdi::Region>(handle, platform::gdi::Kind::Region);
    if (!region) return 0;
    const int n = cairo_region_num_rectangles(region->region);
    std::vector<XRectangle> rects(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      cairo_rectangle_int_t r;
      cairo_region_get_rectangle(region->region, i, &r);
      rects[static_cast<std::size_t>(i)] =
          XRectangle{static_cast<short>(r.x), static_cast<short>(r.y), static_cast<unsigned short>(r.width),
                     static_cast<unsigned short>(r.height)};
    }
    w->region = std::move(rects);
    DeleteObject(handle);  // the window owns the region now
  }
  // The layered mask is passed again because ApplyBoundingShape replaces the shape rather than
  // adding to it, so leaving the mask out would undo a layered window's alpha shape.
  const LayeredPicture* layered = w->layered.get();
  if (layered && layered->shaped)
    ApplyBoundingShape(*w, &layered->mask, layered->width, layered->height);
  else
    ApplyBoundingShape(*w, nullptr, 0, 0);
  return 1;
}
