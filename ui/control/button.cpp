#include "ui/control/button.h"

namespace SkinUI {

std::wstring_view CButtonUI::GetClass() const { return L"Button"; }

void CButtonUI::SetAttribute(std::wstring_view name, std::wstring_view value) {
  if (name == L"normalimage")
    m_normalImage = PictureDescriptor::Parse(value);
  else if (name == L"hotimage")
    m_hotImage = PictureDescriptor::Parse(value);
  else if (name == L"pushedimage")
    m_pushedImage = PictureDescriptor::Parse(value);
  else if (name == L"disabledimage")
    m_disabledImage = PictureDescriptor::Parse(value);
  else
    return CLabelUI::SetAttribute(name, value);
  Invalidate();
}

const PictureDescriptor& CButtonUI::GetStateImage() const {
  const PictureDescriptor* chosen = &m_normalImage;
  if (!m_bEnabled)
    chosen = &m_disabledImage;
  else if (m_uButtonState & kPushed)
    chosen = &m_pushedImage;
  else if (m_uButtonState & kHot)
    chosen = &m_hotImage;
  return chosen->empty() ? m_normalImage : *chosen;
}

}  // namespace SkinUI
