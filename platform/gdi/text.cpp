// Text drawing and measuring with Pango.
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/codepage/codepage.h"
#include "platform/gdi/gdi_object.h"

using namespace platform::gdi;

namespace {

// A layout of the DC's font on a context; the caller frees it.
PangoLayout* makeLayout(cairo_t* cr, const DeviceContext& dc, const std::string& utf8) {
  // A DC with no font selected uses the per-thread default description. Underline and strikeout
  // attributes carry no range, so they cover the whole text.
  PangoLayout* layout = pango_cairo_create_layout(cr);
  const Font* font = dc.state.font;
  pango_layout_set_font_description(layout, font ? font->description : DefaultFontDescription());
  if (font && (font->log.lfUnderline || font->log.lfStrikeOut)) {
    PangoAttrList* attributes = pango_attr_list_new();
    if (font->log.lfUnderline) pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (font->log.lfStrikeOut) pango_attr_list_insert(attributes, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout, attributes);
    // The layout keeps its own reference to the list, so this one is released.
    pango_attr_list_unref(attributes);
  }
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
  return layout;
}

std::wstring textOf(LPCWSTR text, int length) {
  if (!text) return {};
  // A negative length means the text ends at its first null character.
  return length < 0 ? std::wstring(text) : std::wstring(text, static_cast<std::size_t>(length));
}

// "&x" marks a mnemonic and "&&" is a literal "&"; the marks are removed.
std::wstring withoutPrefixes(const std::wstring& text) {
  // A lone "&" at the end is dropped, so "&&Save &As&" becomes "&Save As".
  std::wstring out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != L'&') {
      out += text[i];
    } else if (i + 1 < text.size()) {
      out += text[++i];  // "&x" shows "x", "&&" shows "&"
    }
  }
  return out;
}

int clampedToInt(std::int64_t value) {
  return static_cast<int>(
      std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A measuring context for calls that only measure.
cairo_t* measuringContext() {
  // One 1x1 surface per thread, never freed. Each call creates a new context on it, which the
  // caller destroys.
  thread_local cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  return cairo_create(surface);
}

}  // namespace

// Text is first cleaned: prefixes are removed and, with DT_SINGLELINE, line breaks become spaces.
// It is then laid out on a measuring context. DT_CALCRECT stops after measuring; otherwise the
// text is positioned in the box and drawn through a Drawing on the DC.
int DrawTextW(HDC hdc, LPCWSTR text, int length, LPRECT rect, UINT format) {
  DeviceContext* dc = Dc(hdc);
  if (!dc || !rect) return 0;
  std::wstring wide = textOf(text, length);
  if (!(format & DT_NOPREFIX)) wide = withoutPrefixes(wide);
  if (format & DT_SINGLELINE) {
    for (wchar_t& ch : wide)
      if (ch == L'\r' || ch == L'\n') ch = L' ';
  }
  const std::string utf8 = platform::ToUtf8(wide);
  // Boxes come from window descriptions and may be anything: their sizes are taken in 64 bits and
  // kept to what an int, and Pango's units (pixels times PANGO_SCALE in an int), can hold.
  const int boxWidth = clampedToInt(std::int64_t{rect->right} - rect->left);
  const int boxHeight = clampedToInt(std::int64_t{rect->bottom} - rect->top);
  // The largest pixel width whose product with PANGO_SCALE still fits in an int.
  constexpr int kWidestLayout = std::numeric_limits<int>::max() / PANGO_SCALE;

  cairo_t* measure = measuringContext();
  PangoLayout* layout = makeLayout(measure, *dc, utf8);
  const bool wrap = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE);
  // Width is limited only for wrapping or ellipsizing; otherwise each line is as wide as its text.
  if (wrap || (format & DT_END_ELLIPSIS))
    pango_layout_set_width(layout, std::clamp(boxWidth, 0, kWidestLayout) * PANGO_SCALE);
  if (wrap) pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  if (format & DT_END_ELLIPSIS) {
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    if (format & DT_SINGLELINE) pango_layout_set_height(layout, 0);  // one line, ellipsized
  }
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  // Alignment by hand: the layout keeps its natural width.
  pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
  int textWidth = logical.width;
  int textHeight = logical.height;
  // Empty text measures zero wide, so no background is painted for it.
  if (utf8.empty()) textWidth = 0;

  // Only right and bottom are changed. Nothing is drawn, and the DC's drawn box is not widened.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + textWidth;
    rect->bottom = rect->top + textHeight;
    g_object_unref(layout);
    cairo_destroy(measure);
    return textHeight;
  }

  // logical.x is subtracted so the text's logical box starts at the computed x. Centring example:
  // left 10, box width 100 and text width 40 give x = 10 + 30.
  int x = rect->left - logical.x;
  if (format & DT_CENTER)
    x = rect->left + (boxWidth - textWidth) / 2 - logical.x;
  else if (format & DT_RIGHT)
    x = rect->right - textWidth - logical.x;
  int y = rect->top;
  // Vertical alignment applies only to single-line text; other text starts at the top.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER)
      y = rect->top + (boxHeight - textHeight) / 2;
    else if (format & DT_BOTTOM)
      y = rect->bottom - textHeight;
  }
  {
    // Records the text's own box when unclipped, otherwise the whole target rectangle.
    Drawing drawing(*dc, (format & DT_NOCLIP) ? RECT{x, y, x + textWidth, y + textHeight} : *rect);
    cairo_t* cr = drawing.cr;
    if (!(format & DT_NOCLIP)) {
      cairo_rectangle(cr, rect->left, rect->top, boxWidth, boxHeight);
      cairo_clip(cr);
    }
    // The opaque background covers only the text's box, not the whole rectangle.
    if (dc->state.bkMode == OPAQUE && textWidth > 0) {
      SetSourceColor(cr, dc->state.bkColor);
      cairo_rectangle(cr, x + logical.x, y, textWidth, textHeight);
      cairo_fill(cr);
    }
    SetSourceColor(cr, dc->state.textColor);
    // Subtracting logical.y puts the top of the logical box at y.
    cairo_move_to(cr, x, y - logical.y);
    // The layout was built on the measuring context, so it is refitted to the drawing context
    // before it is shown.
    pango_cairo_update_layout(cr, layout);
    pango_cairo_show_layout(cr, layout);
  }
  // The Drawing has already been destroyed at the end of the block above, so the pixels are
  // flushed before the layout is freed.
  g_object_unref(layout);
  cairo_destroy(measure);
  return textHeight;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int length, SIZE* size) {
  DeviceContext* dc = Dc(hdc);
  if (!dc || !size) return FALSE;
  cairo_t* cr = measuringContext();
  // No prefix removal, wrapping or line joining happens here. Text with line breaks measures every
  // line: the widest width and the total height.
  PangoLayout* layout = makeLayout(cr, *dc, platform::ToUtf8(textOf(text, length)));
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  *size = SIZE{logical.width, logical.height};
  g_object_unref(layout);
  cairo_destroy(cr);
  return TRUE;
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics) {
  DeviceContext* dc = Dc(hdc);
  if (!dc || !metrics) return FALSE;
  cairo_t* cr = measuringContext();
  PangoContext* context = pango_cairo_create_context(cr);
  const Font* font = dc->state.font;
  PangoFontMetrics* m =
      pango_context_get_metrics(context, font ? font->description : DefaultFontDescription(), nullptr);
  // PANGO_PIXELS rounds Pango units to the nearest whole pixel.
  metrics->tmAscent = PANGO_PIXELS(pango_font_metrics_get_ascent(m));
  metrics->tmDescent = PANGO_PIXELS(pango_font_metrics_get_descent(m));
  metrics->tmHeight = metrics->tmAscent + metrics->tmDescent;
  metrics->tmAveCharWidth = PANGO_PIXELS(pango_font_metrics_get_approximate_char_width(m));
  // The maximum is estimated as twice the average width, not measured from the glyphs.
  metrics->tmMaxCharWidth = metrics->tmAveCharWidth * 2;
  pango_font_metrics_unref(m);
  g_object_unref(context);
  cairo_destroy(cr);
  return TRUE;
}
