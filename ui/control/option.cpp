#include "ui/control/option.h"

#include <utility>

#include "ui/core/render_engine.h"
#include "ui/core/window_manager.h"
#include "ui/markup/attribute_values.h"

namespace SkinUI {

std::wstring_view COptionUI::GetClass() const { return L"Option"; }

void* COptionUI::GetInterface(std::wstring_view name) {
  return EqualsIgnoringCase(name, L"Option") ? this : CButtonUI::GetInterface(name);
}

void COptionUI::SetAttribute(std::wstring_view name, std::wstring_view value) {
  if (name == L"selected") {
    Selected(ParseBool(value));
  } else if (name == L"group") {
    m_sGroup = value;
  } else if (name == L"selectedimage") {
    m_selectedImage = PictureDescriptor::Parse(value);
    Invalidate();
  } else if (name == L"selectedtextcolor") {
    m_dwSelectedTextColor = ParseColor(value);
    Invalidate();
  } else {
    CButtonUI::SetAttribute(name, value);
  }
}

void COptionUI::Selected(bool selected) {
  if (m_bSelected == selected) return;
  m_bSelected = selected;
  if (selected && !m_sGroup.empty() && m_pManager && m_pManager->GetRoot()) {
    m_pManager->GetRoot()->ForEach([this](CControlUI& control) {
      auto* other = static_cast<COptionUI*>(control.GetInterface(L"Option"));
      if (other && other != this && other->m_sGroup == m_sGroup) other->Selected(false);
    });
  }
  Invalidate();
  if (m_pManager) m_pManager->SendNotify(this, L"selectchanged");
}

bool COptionUI::Activate() {
  if (!m_bVisible || !m_bEnabled) return false;
  Selected(m_sGroup.empty() ? !m_bSelected : true);
  return CButtonUI::Activate();  // "click"; may close the window
}

void COptionUI::PaintStatusImage(HDC hDC) {
  if (!m_bSelected || !m_pManager) return CButtonUI::PaintStatusImage(hDC);
  if (RenderEngine::DrawImage(hDC, *m_pManager, m_rcItem, m_rcPaint, m_selectedImage)) return;
  RenderEngine::DrawColor(hDC, RectIntersection(m_rcItem, m_rcPaint), m_pManager->GetWindowAttributes().selectedColor);
  CButtonUI::PaintStatusImage(hDC);
}

void COptionUI::PaintText(HDC hDC) {
  if (!m_bSelected || m_dwSelectedTextColor == 0) return CButtonUI::PaintText(hDC);
  const DWORD normal = std::exchange(m_dwTextColor, m_dwSelectedTextColor);
  CButtonUI::PaintText(hDC);
  m_dwTextColor = normal;
}

}  // namespace SkinUI
