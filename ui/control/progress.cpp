#include "ui/control/progress.h"

#include <algorithm>

#include "ui/core/render_engine.h"
#include "ui/core/window_manager.h"
#include "ui/markup/attribute_values.h"

namespace SkinUI {

std::wstring_view CProgressUI::GetClass() const { return L"Progress"; }

void CProgressUI::SetMinValue(int value) {
  m_nMin = value;
  SetMaxValue(m_nMax);
}

void CProgressUI::SetMaxValue(int value) {
  m_nMax = value > m_nMin ? value : m_nMin + 1;
  SetValue(m_nValue);
}

void CProgressUI::SetValue(int value) {
  const int kept = std::clamp(value, m_nMin, m_nMax);
  if (kept == m_nValue) return;
  m_nValue = kept;
  Invalidate();
}

RECT CProgressUI::GetForeRect() const {
  RECT rc = m_rcItem;
  const long long done = static_cast<long long>(m_nValue) - m_nMin;
  const long long range = static_cast<long long>(m_nMax) - m_nMin;
  if (m_bHorizontal)
    rc.right = rc.left + static_cast<LONG>(done * Width(m_rcItem) / range);
  else
    rc.top = rc.bottom - static_cast<LONG>(done * Height(m_rcItem) / range);
  return rc;
}

void CProgressUI::PaintStatusImage(HDC hDC) {
  const RECT fore = GetForeRect();
  if (m_pManager && !RectIsEmpty(fore)) RenderEngine::DrawImage(hDC, *m_pManager, fore, m_rcPaint, m_foreImage);
}

void CProgressUI::SetAttribute(std::wstring_view name, std::wstring_view value) {
  if (name == L"foreimage") {
    m_foreImage = PictureDescriptor::Parse(value);
    Invalidate();
  } else if (name == L"value") {
    SetValue(ParseInteger(value));
  } else if (name == L"min") {
    SetMinValue(ParseInteger(value));
  } else if (name == L"max") {
    SetMaxValue(ParseInteger(value));
  } else if (name == L"hor") {
    m_bHorizontal = ParseBool(value);
    Invalidate();
  } else {
    CLabelUI::SetAttribute(name, value);
  }
}

}  // namespace SkinUI
