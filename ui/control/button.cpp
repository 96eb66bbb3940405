#include "ui/control/button.h"

#include "platform/window/virtual_keys.h"
#include "ui/core/render_engine.h"
#include "ui/core/window_manager.h"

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

bool CButtonUI::Activate() {
  if (!m_bVisible || !m_bEnabled) return false;
  if (m_pManager) m_pManager->SendNotify(this, L"click");
  return true;
}

void CButtonUI::DoEvent(TEventUI& event) {
  const UINT before = m_uButtonState;
  switch (event.Type) {
    case EventType::ButtonDown:
    case EventType::DblClick:
      if (m_bEnabled && RectContains(m_rcItem, event.ptMouse)) m_uButtonState |= kPushed | kCaptured;
      break;
    case EventType::MouseMove:
      if (m_uButtonState & kCaptured) {
        if (RectContains(m_rcItem, event.ptMouse))
          m_uButtonState |= kPushed;
        else
          m_uButtonState &= ~kPushed;
      }
      break;
    case EventType::ButtonUp:
      if (m_uButtonState & kCaptured) {
        const bool over = RectContains(m_rcItem, event.ptMouse);
        m_uButtonState &= ~(kPushed | kCaptured);
        Invalidate();
        if (over) Activate();  // may close the window: nothing of this object is used after it
        return;
      }
      break;
    case EventType::KeyDown:
      if (m_bFocused && (event.chKey == VK_SPACE || event.chKey == VK_RETURN)) {
        Activate();
        return;
      }
      break;
    case EventType::MouseEnter:
      if (m_bEnabled) m_uButtonState |= kHot;
      break;
    case EventType::MouseLeave:
      m_uButtonState &= ~kHot;
      break;
    default:
      CLabelUI::DoEvent(event);
      return;
  }
  if (before != m_uButtonState) Invalidate();
}

void CButtonUI::PaintStatusImage(HDC hDC) {
  if (m_pManager) RenderEngine::DrawImage(hDC, *m_pManager, m_rcItem, m_rcPaint, GetStateImage());
}

}  // namespace SkinUI
