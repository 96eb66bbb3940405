/*
 * Adds a selected state to the button. Attributes or Activate set it, and painting swaps in the
 * selected picture, fill colour or text colour while it holds. Selecting an option that has a
 * group walks every control under the window's root and unselects the other options of that group;
 * each of those repaints and sends its own "selectchanged". Activate changes the selection before
 * the button's click runs, so "selectchanged" reaches listeners before "click".
 */
#include "ui/control/option.h"

#include <utility>

#include "ui/core/render_engine.h"
#include "ui/core/window_manager.h"
#include "ui/markup/attribute_values.h"

namespace SkinUI {

std::wstring_view COptionUI::GetClass() const { return L"Option"; }

void* COptionUI::GetInterface(std::wstring_view name) {
  // Answering "Option" (in any case) with this object is what lets Selected find the other options
  // through the root's ForEach.
  return EqualsIgnoringCase(name, L"Option") ? this : CButtonUI::GetInterface(name);
}

void COptionUI::SetAttribute(std::wstring_view name, std::wstring_view value) {
  if (name == L"selected") {
    Selected(ParseBool(value));
  } else if (name == L"group") {
    sGroup_ = value;
  } else if (name == L"selectedimage") {
    selectedImage_ = PictureDescriptor::Parse(value);
    Invalidate();
  } else if (name == L"selectedtextcolor") {
    dwSelectedTextColor_ = ParseColor(value);
    Invalidate();
  } else {
    CButtonUI::SetAttribute(name, value);
  }
}

void COptionUI::Selected(bool selected) {
  // Returning on an unchanged state ends the group walk: an option that is already unselected
  // stops here and sends no second "selectchanged".
  if (bSelected_ == selected) return;
  bSelected_ = selected;
  // Only a newly selected option with a group clears the others. Unselecting, or a control that
  // has no window or root yet, changes only itself.
  if (selected && !sGroup_.empty() && pManager_ && pManager_->GetRoot()) {
    pManager_->GetRoot()->ForEach([this](CControlUI& control) {
      auto* other = static_cast<COptionUI*>(control.GetInterface(L"Option"));
      if (other && other != this && other->sGroup_ == sGroup_) other->Selected(false);
    });
  }
  Invalidate();
  if (pManager_) pManager_->SendNotify(this, L"selectchanged");
}

bool COptionUI::Activate() {
  if (!bVisible_ || !bEnabled_) return false;
  // Without a group a click flips the state. In a group it only selects, so clicking the selected
  // option keeps it selected.
  Selected(sGroup_.empty() ? !bSelected_ : true);
  return CButtonUI::Activate();  // "click"; may close the window
}

void COptionUI::PaintStatusImage(HDC hDC) {
  if (!bSelected_ || !pManager_) return CButtonUI::PaintStatusImage(hDC);
  // When DrawImage draws nothing (for instance, no "selectedimage"), the window's selected colour
  // fills the visible part and the usual state picture goes over it.
  if (RenderEngine::DrawImage(hDC, *pManager_, rcItem_, rcPaint_, selectedImage_)) return;
  RenderEngine::DrawColor(hDC, RectIntersection(rcItem_, rcPaint_), pManager_->GetWindowAttributes().selectedColor);
  CButtonUI::PaintStatusImage(hDC);
}

void COptionUI::PaintText(HDC hDC) {
  if (!bSelected_ || dwSelectedTextColor_ == 0) return CButtonUI::PaintText(hDC);
  const DWORD normal = std::exchange(dwTextColor_, dwSelectedTextColor_);
  CButtonUI::PaintText(hDC);
  dwTextColor_ = normal;
}

}  // namespace SkinUI
