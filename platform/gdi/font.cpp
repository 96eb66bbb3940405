// Fonts: a LOGFONTW becomes a Pango font description. A CJK-capable family follows the face in
// the family list, so a face the system lacks (or lacks glyphs for) still draws the whole line
// in one font.
#include <pango/pango.h>

#include <string>

#include "platform/codepage/codepage.h"
#include "platform/gdi/gdi_object.h"

using namespace platform::gdi;

namespace {
constexpr const char* kFallbackFamilies = "WenQuanYi Micro Hei,sans-serif";
}

HFONT CreateFontIndirectW(const LOGFONTW* log) {
  if (!log) return nullptr;
  auto* font = new Font;
  font->log = *log;
  font->log.lfFaceName[LF_FACESIZE - 1] = L'\0';
  std::string face = platform::ToUtf8(font->log.lfFaceName);
  std::string families = face.empty() ? kFallbackFamilies : face + "," + kFallbackFamilies;
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, families.c_str());
  const int height = log->lfHeight == 0 ? 12 : std::abs(static_cast<int>(log->lfHeight));
  pango_font_description_set_absolute_size(d, height * PANGO_SCALE);  // pixels, not points
  pango_font_description_set_weight(d, static_cast<PangoWeight>(log->lfWeight == 0 ? FW_NORMAL : log->lfWeight));
  pango_font_description_set_style(d, log->lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  font->description = d;
  Register(font);
  return reinterpret_cast<HFONT>(font);
}
