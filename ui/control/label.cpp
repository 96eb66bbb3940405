/*
 * Draws a single line of text in a control. Its attributes are the font index, colour, alignment
 * and effect flags. SetAttribute parses them and repaints. GetTextStyle turns the alignment into
 * text-drawing flags, and PaintText picks the colour and draws sText_ with them.
 */
#include "ui/control/label.h"

#include "ui/core/render_engine.h"
#include "ui/core/window_manager.h"
#include "ui/markup/attribute_values.h"

namespace SkinUI {

std::wstring_view CLabelUI::GetClass() const { return L"Label"; }

void CLabelUI::SetAttribute(std::wstring_view name, std::wstring_view value) {
  if (name == L"font") {
    iFont_ = ParseInteger(value);
  } else if (name == L"textcolor") {
    dwTextColor_ = ParseColor(value);
  } else if (name == L"align") {
    // Each word is checked in turn, so a value holding "left" and "right" ends as Right. A value
    // with none of the words leaves the alignment unchanged.
    if (value.find(L"left") != std::wstring_view::npos) align_ = TextAlign::Left;
    if (value.find(L"center") != std::wstring_view::npos) align_ = TextAlign::Center;
    if (value.find(L"right") != std::wstring_view::npos) align_ = TextAlign::Right;
  } else if (name == L"enabledeffect") {
    bEnableEffect_ = ParseBool(value);
  } else if (name == L"enabledstroke") {
    bEnableStroke_ = ParseBool(value);
  } else {
    CControlUI::SetAttribute(name, value);
    return;
  }
  Invalidate();
}

UINT CLabelUI::GetTextStyle() const {
  // The platform's text drawing would wrap a line wider than the box; a label keeps one line and
  // ends it in an ellipsis instead.
  UINT style = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
  // Left alignment needs no flag because it is the default.
  if (align_ == TextAlign::Center) style |= DT_CENTER;
  if (align_ == TextAlign::Right) style |= DT_RIGHT;
  return style;
}

void CLabelUI::PaintText(HDC hDC) {
  if (!pManager_ || sText_.empty()) return;
  const WindowAttributes& window = pManager_->GetWindowAttributes();
  // A text colour of 0 counts as unset and takes the window's default. A disabled label uses the
  // disabled colour whatever was set.
  DWORD color = dwTextColor_ != 0 ? dwTextColor_ : window.defaultFontColor;
  if (!bEnabled_) color = window.disabledFontColor;
  RenderEngine::DrawText(hDC, *pManager_, rcItem_, sText_, color, iFont_, GetTextStyle());
}

}  // namespace SkinUI
