#include "ui/control/label.h"

#include "ui/core/render_engine.h"
#include "ui/core/window_manager.h"
#include "ui/markup/attribute_values.h"

namespace SkinUI {

std::wstring_view CLabelUI::GetClass() const { return L"Label"; }

void CLabelUI::SetAttribute(std::wstring_view name, std::wstring_view value) {
  if (name == L"font") {
    m_iFont = ParseInteger(value);
  } else if (name == L"textcolor") {
    m_dwTextColor = ParseColor(value);
  } else if (name == L"align") {
    if (value.find(L"left") != std::wstring_view::npos) m_align = TextAlign::Left;
    if (value.find(L"center") != std::wstring_view::npos) m_align = TextAlign::Center;
    if (value.find(L"right") != std::wstring_view::npos) m_align = TextAlign::Right;
  } else if (name == L"enabledeffect") {
    m_bEnableEffect = ParseBool(value);
  } else if (name == L"enabledstroke") {
    m_bEnableStroke = ParseBool(value);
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
  if (m_align == TextAlign::Center) style |= DT_CENTER;
  if (m_align == TextAlign::Right) style |= DT_RIGHT;
  return style;
}

void CLabelUI::PaintText(HDC hDC) {
  if (!m_pManager || m_sText.empty()) return;
  const WindowAttributes& window = m_pManager->GetWindowAttributes();
  DWORD color = m_dwTextColor != 0 ? m_dwTextColor : window.defaultFontColor;
  if (!m_bEnabled) color = window.disabledFontColor;
  RenderEngine::DrawText(hDC, *m_pManager, m_rcItem, m_sText, color, m_iFont, GetTextStyle());
}

}  // namespace SkinUI
