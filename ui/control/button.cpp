/*
 * Turns mouse and keyboard events into button state bits and a "click" notification. DoEvent
 * updates uButtonState_ and repaints only when the bits changed. GetStateImage maps those bits to
 * a picture, which PaintStatusImage draws. Activate is the single path to the notification.
 */
#include "ui/control/button.h"

#include "platform/window/virtual_keys.h"
#include "ui/core/render_engine.h"
#include "ui/core/window_manager.h"

namespace SkinUI {

std::wstring_view CButtonUI::GetClass() const { return L"Button"; }

void CButtonUI::SetAttribute(std::wstring_view name, std::wstring_view value) {
  // Only these four picture attributes invalidate here. Any other attribute goes to the label,
  // which handles its own repaint.
  if (name == L"normalimage")
    normalImage_ = PictureDescriptor::Parse(value);
  else if (name == L"hotimage")
    hotImage_ = PictureDescriptor::Parse(value);
  else if (name == L"pushedimage")
    pushedImage_ = PictureDescriptor::Parse(value);
  else if (name == L"disabledimage")
    disabledImage_ = PictureDescriptor::Parse(value);
  else
    return CLabelUI::SetAttribute(name, value);
  Invalidate();
}

const PictureDescriptor& CButtonUI::GetStateImage() const {
  const PictureDescriptor* chosen = &normalImage_;
  // Disabled wins over pushed, and pushed wins over hot. An empty choice falls back to normal, so
  // a pushed button without a "pushedimage" shows its normal picture.
  if (!bEnabled_)
    chosen = &disabledImage_;
  else if (uButtonState_ & kPushed)
    chosen = &pushedImage_;
  else if (uButtonState_ & kHot)
    chosen = &hotImage_;
  return chosen->empty() ? normalImage_ : *chosen;
}

bool CButtonUI::Activate() {
  // A hidden or disabled button sends nothing and answers false.
  if (!bVisible_ || !bEnabled_) return false;
  if (pManager_) pManager_->SendNotify(this, L"click");
  return true;
}

void CButtonUI::DoEvent(TEventUI& event) {
  const UINT before = uButtonState_;
  switch (event.Type) {
    case EventType::ButtonDown:
    case EventType::DblClick:
      // Pressing counts only inside the button. kCaptured lasts until release, so moving out only
      // drops kPushed and moving back restores it.
      if (bEnabled_ && RectContains(rcItem_, event.ptMouse)) uButtonState_ |= kPushed | kCaptured;
      break;
    case EventType::MouseMove:
      if (uButtonState_ & kCaptured) {
        if (RectContains(rcItem_, event.ptMouse))
          uButtonState_ |= kPushed;
        else
          uButtonState_ &= ~kPushed;
      }
      break;
    case EventType::ButtonUp:
      if (uButtonState_ & kCaptured) {
        const bool over = RectContains(rcItem_, event.ptMouse);
        uButtonState_ &= ~(kPushed | kCaptured);
        Invalidate();
        if (over) Activate();  // may close the window: nothing of this object is used after it
        return;
      }
      break;
    case EventType::KeyDown:
      // Handled keys return before the state comparison, because Activate may close the window.
      if (bFocused_ && (event.chKey == VK_SPACE || event.chKey == VK_RETURN)) {
        Activate();
        return;
      }
      break;
    case EventType::MouseEnter:
      if (bEnabled_) uButtonState_ |= kHot;
      break;
    case EventType::MouseLeave: uButtonState_ &= ~kHot; break;
    // Other events go to the label and skip the state comparison below.
    default: CLabelUI::DoEvent(event); return;
  }
  if (before != uButtonState_) Invalidate();
}

void CButtonUI::PaintStatusImage(HDC hDC) {
  if (pManager_) RenderEngine::DrawImage(hDC, *pManager_, rcItem_, rcPaint_, GetStateImage());
}

}  // namespace SkinUI
