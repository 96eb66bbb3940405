#include "ui/control/label.h"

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

}  // namespace SkinUI
