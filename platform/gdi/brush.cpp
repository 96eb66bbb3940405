// Solid brushes and filling rectangles.
#include "platform/gdi/gdi_object.h"

using namespace platform::gdi;

HBRUSH CreateSolidBrush(COLORREF color) {
  auto* brush = new Brush;
  // Only the low three bytes, the colour, are kept; any higher bits are dropped.
  brush->color = color & 0x00FFFFFF;
  Register(brush);
  return reinterpret_cast<HBRUSH>(brush);
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH handle) {
  DeviceContext* dc = Dc(hdc);
  Brush* brush = As<Brush>(handle, Kind::Brush);
  if (!dc || !rect || !brush) return 0;
  // An empty or inverted rectangle draws nothing but still counts as success.
  if (rect->right <= rect->left || rect->bottom <= rect->top) return 1;
  Drawing drawing(*dc, *rect);
  // SOURCE replaces the destination pixels, alpha included, instead of blending over them.
  cairo_set_operator(drawing.cr, CAIRO_OPERATOR_SOURCE);
  SetSourceColor(drawing.cr, brush->color);
  cairo_rectangle(drawing.cr, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
  cairo_fill(drawing.cr);
  return 1;
}
