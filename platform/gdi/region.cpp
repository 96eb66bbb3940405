// Regions (sets of pixels, as Cairo integer regions) and clipping of device contexts.
#include <cmath>

#include "platform/gdi/gdi_object.h"

using namespace platform::gdi;

namespace {

// The new Region owns the cairo region and frees it in its destructor.
HRGN wrap(cairo_region_t* region) {
  auto* r = new Region;
  r->region = region;
  Register(r);
  return reinterpret_cast<HRGN>(r);
}

int kindOf(const cairo_region_t* region) {
  if (cairo_region_is_empty(region)) return NULLREGION;
  return cairo_region_num_rectangles(region) == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Reversed corners are swapped, so (10,5,2,1) becomes x 2, y 1, width 8, height 4.
cairo_rectangle_int_t toCairo(int left, int top, int right, int bottom) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  return cairo_rectangle_int_t{left, top, right - left, bottom - top};
}

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  cairo_rectangle_int_t r = toCairo(left, top, right, bottom);
  return wrap(cairo_region_create_rectangle(&r));
}

HRGN CreateRectRgnIndirect(const RECT* r) { return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : nullptr; }

// Builds the shape one row of pixels at a time, cutting each corner by the ellipse inset. An
// ellipse larger than the box is clamped to it, so each radius is at most half the box side.
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
  cairo_rectangle_int_t box = toCairo(left, top, right, bottom);
  const double rx = std::min(ellipseWidth, box.width) / 2.0;
  const double ry = std::min(ellipseHeight, box.height) / 2.0;
  cairo_region_t* region = cairo_region_create();
  for (int row = 0; row < box.height; ++row) {
    // Inset of this row: where the corner ellipse meets the row's middle.
    double inset = 0;
    // Example with a 10x10 box and a 4x4 ellipse, so rx = ry = 2. Row 0 has y 0.5 and dy 0.75,
    // giving inset 2 - 2*sqrt(0.4375) ≈ 0.68, rounded to 1. Row 1 has dy 0.25 and inset ≈ 0.06,
    // rounded to 0, so it is full width.
    const double y = row + 0.5;
    const double fromEdge = std::min(y, box.height - y);
    // A zero or negative ellipse height gives plain rectangle rows, which also avoids dividing by
    // ry.
    if (ry > 0 && fromEdge < ry) {
      const double dy = (ry - fromEdge) / ry;
      inset = rx - rx * std::sqrt(std::max(0.0, 1 - dy * dy));
    }
    const int cut = static_cast<int>(std::lround(inset));
    cairo_rectangle_int_t line{box.x + cut, box.y + row, box.width - 2 * cut, 1};
    // Rows whose two insets meet or cross are left out.
    if (line.width > 0) cairo_region_union_rectangle(region, &line);
  }
  return wrap(region);
}

// The result is built in a copy of a, so dst may be the same region as a or b. dst is replaced
// only when the mode is known; on ERROR it is left unchanged.
int CombineRgn(HRGN dstHandle, HRGN aHandle, HRGN bHandle, int mode) {
  Region* dst = As<Region>(dstHandle, Kind::Region);
  Region* a = As<Region>(aHandle, Kind::Region);
  Region* b = As<Region>(bHandle, Kind::Region);
  // RGN_COPY reads only a, so b may be null for it.
  if (!dst || !a || (mode != RGN_COPY && !b)) return ERROR;
  cairo_region_t* result = cairo_region_copy(a->region);
  switch (mode) {
    case RGN_AND: cairo_region_intersect(result, b->region); break;
    case RGN_OR: cairo_region_union(result, b->region); break;
    case RGN_XOR: cairo_region_xor(result, b->region); break;
    case RGN_DIFF: cairo_region_subtract(result, b->region); break;
    case RGN_COPY: break;
    // An unknown mode frees the copy and leaves dst untouched.
    default: cairo_region_destroy(result); return ERROR;
  }
  cairo_region_destroy(dst->region);
  dst->region = result;
  return kindOf(result);
}

int GetRgnBox(HRGN handle, LPRECT rect) {
  Region* region = As<Region>(handle, Kind::Region);
  if (!region || !rect) return ERROR;
  cairo_rectangle_int_t box;
  // The box is the bounding rectangle of all the region's rectangles, with right and bottom
  // exclusive.
  cairo_region_get_extents(region->region, &box);
  *rect = RECT{box.x, box.y, box.x + box.width, box.y + box.height};
  return kindOf(region->region);
}

BOOL PtInRegion(HRGN handle, int x, int y) {
  Region* region = As<Region>(handle, Kind::Region);
  return region && cairo_region_contains_point(region->region, x, y) ? TRUE : FALSE;
}

// The DC keeps its own copy, so the caller may delete the region afterwards. The old clip is
// cleared first, so null, and also a non-null handle that is not a live region, both leave the DC
// unclipped.
int SelectClipRgn(HDC hdc, HRGN handle) {
  DeviceContext* dc = Dc(hdc);
  if (!dc) return ERROR;
  if (dc->state.clip) cairo_region_destroy(dc->state.clip);
  dc->state.clip = nullptr;
  Region* region = As<Region>(handle, Kind::Region);
  if (!region) return handle ? ERROR : SIMPLEREGION;
  dc->state.clip = cairo_region_copy(region->region);
  return kindOf(dc->state.clip);
}

// Without a clip, the rectangle alone becomes the clip. A rectangle outside the current clip
// leaves an empty clip, and the result is NULLREGION.
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  DeviceContext* dc = Dc(hdc);
  if (!dc) return ERROR;
  cairo_rectangle_int_t r = toCairo(left, top, right, bottom);
  if (dc->state.clip) {
    cairo_region_intersect_rectangle(dc->state.clip, &r);
  } else {
    dc->state.clip = cairo_region_create_rectangle(&r);
  }
  return kindOf(dc->state.clip);
}

int GetClipBox(HDC hdc, LPRECT rect) {
  DeviceContext* dc = Dc(hdc);
  if (!dc || !rect) return ERROR;
  // With no clip the box is the whole target, whose size is read as an image surface.
  if (!dc->state.clip) {
    *rect = RECT{0, 0, cairo_image_surface_get_width(dc->target), cairo_image_surface_get_height(dc->target)};
    return SIMPLEREGION;
  }
  cairo_rectangle_int_t box;
  cairo_region_get_extents(dc->state.clip, &box);
  *rect = RECT{box.x, box.y, box.x + box.width, box.y + box.height};
  return kindOf(dc->state.clip);
}
