/*
 * Draws the picture shown in place of a page once the browser stopped working: a light grey image
 * of the requested size with a heading and one line of advice. The image is copied out of a Cairo
 * surface into Picture's packed four-byte pixels.
 */
#include "platform/browser/error_picture.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>

namespace platform::browser {
namespace {

// A Pango layout is placed by its top-left corner, so y is the top of the text. The layout and
// font description are made and freed on each call.
void DrawText(cairo_t* cr, const char* text, const char* font, double x, double y, double grey) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* description = pango_font_description_from_string(font);
  pango_layout_set_font_description(layout, description);
  pango_layout_set_text(layout, text, -1);
  cairo_set_source_rgb(cr, grey, grey, grey);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  pango_font_description_free(description);
  g_object_unref(layout);
}

}  // namespace

Picture ErrorPicture(int width, int height) {
  Picture picture;
  // A zero or negative size becomes 1, so the picture always has pixels; for example, 0 by 300
  // gives 1 by 300.
  picture.width = std::max(1, width);
  picture.height = std::max(1, height);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0.96, 0.96, 0.96);
  cairo_paint(cr);
  DrawText(cr, "This page cannot be shown", "Sans 15px", 24, 32, 0.2);
  DrawText(cr, "The web browser stopped working. Close this window and try again.", "Sans 12px", 24, 62, 0.4);
  cairo_destroy(cr);
  // Flushed so that all drawing has reached the pixel data before it is read.
  cairo_surface_flush(surface);
  // Cairo's ARGB32 rows are the picture's layout; only their stride may be wider.
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* rows = cairo_image_surface_get_data(surface);
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height * 4);
  for (int y = 0; y < picture.height; ++y)
    std::memcpy(picture.pixels.data() + static_cast<std::size_t>(y) * picture.width * 4, rows + y * stride,
                static_cast<std::size_t>(picture.width) * 4);
  cairo_surface_destroy(surface);
  return picture;
}

}  // namespace platform::browser
