// Copying, stretching and blending pixels between device contexts.
#include "platform/gdi/gdi_object.h"

using namespace platform::gdi;

namespace {

// The source part of a blit as a surface of its own, so stretching and filtering never reach
// pixels outside it (nine-part pictures draw neighbouring parts of one bitmap). Null when the
// part is the whole surface or leaves it: the surface itself is used then.
cairo_surface_t* sourcePart(cairo_surface_t* surface, int sx, int sy, int sw, int sh) {
  const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  if ((sx == 0 && sy == 0 && sw == width && sh == height) || sx < 0 || sy < 0 || sx + sw > width || sy + sh > height)
    return nullptr;
  return cairo_surface_create_for_rectangle(surface, sx, sy, sw, sh);
}

// Sets `source` (its part at sx, sy) as the drawing's source, scaled from sw x sh to width x height
// at (x, y), clipped to that rectangle.
cairo_pattern_t* setScaledSource(cairo_t* cr, cairo_surface_t* source, int x, int y, int width, int height, int sx,
                                 int sy, int sw, int sh) {
  cairo_rectangle(cr, x, y, width, height);
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, static_cast<double>(width) / sw, static_cast<double>(height) / sh);
  cairo_surface_t* part = sourcePart(source, sx, sy, sw, sh);
  if (part) {
    cairo_set_source_surface(cr, part, 0, 0);
    cairo_surface_destroy(part);  // the pattern keeps it
  } else {
    cairo_set_source_surface(cr, source, -sx, -sy);
  }
  cairo_pattern_t* pattern = cairo_get_source(cr);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  return pattern;
}

bool copy(HDC dstDc, int x, int y, int width, int height, HDC srcDc, int sx, int sy, int sw, int sh, DWORD rop) {
  DeviceContext* dst = Dc(dstDc);
  DeviceContext* src = Dc(srcDc);
  if (!dst || !src || rop != SRCCOPY) return false;
  if (width <= 0 || height <= 0 || sw <= 0 || sh <= 0) return true;
  cairo_surface_flush(src->target);
  cairo_surface_mark_dirty(src->target);
  Drawing drawing(*dst, RECT{x, y, x + width, y + height});
  cairo_t* cr = drawing.cr;
  cairo_pattern_t* pattern = setScaledSource(cr, src->target, x, y, width, height, sx, sy, sw, sh);
  const bool scaled = width != sw || height != sh;
  cairo_pattern_set_filter(pattern,
                           scaled && dst->state.stretchMode == HALFTONE ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  return true;
}

}  // namespace

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
  return copy(dst, x, y, width, height, src, srcX, srcY, width, height, rop) ? TRUE : FALSE;
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth, int srcHeight,
                DWORD rop) {
  return copy(dst, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, rop) ? TRUE : FALSE;
}

BOOL AlphaBlend(HDC dstDc, int x, int y, int width, int height, HDC srcDc, int sx, int sy, int sw, int sh,
                BLENDFUNCTION blend) {
  DeviceContext* dst = Dc(dstDc);
  DeviceContext* src = Dc(srcDc);
  if (!dst || !src || blend.BlendOp != AC_SRC_OVER || width < 0 || height < 0 || sw < 0 || sh < 0) return FALSE;
  if (width == 0 || height == 0 || sw == 0 || sh == 0) return TRUE;
  cairo_surface_flush(src->target);
  cairo_surface_mark_dirty(src->target);
  cairo_surface_t* source = src->target;
  cairo_surface_t* opaqueView = nullptr;
  if (!(blend.AlphaFormat & AC_SRC_ALPHA)) {  // the source's alpha bytes do not count
    opaqueView = cairo_image_surface_create_for_data(
        cairo_image_surface_get_data(source), CAIRO_FORMAT_RGB24, cairo_image_surface_get_width(source),
        cairo_image_surface_get_height(source), cairo_image_surface_get_stride(source));
    source = opaqueView;
  }
  {
    Drawing drawing(*dst, RECT{x, y, x + width, y + height});
    cairo_t* cr = drawing.cr;
    cairo_pattern_t* pattern = setScaledSource(cr, source, x, y, width, height, sx, sy, sw, sh);
    cairo_pattern_set_filter(pattern, (width != sw || height != sh) ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_paint_with_alpha(cr, blend.SourceConstantAlpha / 255.0);
  }
  if (opaqueView) cairo_surface_destroy(opaqueView);
  return TRUE;
}
