/*
 * Places the children in two passes. The first collects the visible non-floating children and adds
 * up their clamped fixed heights; the second shares what is left among the rest and stacks them
 * downward. Floating children are placed last.
 */
#include "ui/control/vertical_layout.h"

#include <algorithm>

namespace SkinUI {

std::wstring_view CVerticalLayoutUI::GetClass() const { return L"VerticalLayout"; }

void CVerticalLayoutUI::SetPos(const RECT& rc) {
  CControlUI::SetPos(rc);
  const RECT inner = GetInnerRect();

  std::vector<CControlUI*> stacked;
  LONG fixedTotal = 0;
  int flexibleCount = 0;
  for (auto& item : items_) {
    if (!item->IsVisible() || item->IsFloat()) continue;
    stacked.push_back(item.get());
    if (item->GetFixedHeight() > 0)
      fixedTotal += ClampToChild(*item, {0, item->GetFixedHeight()}).cy;
    else
      ++flexibleCount;
  }

  // Never negative: when the fixed heights overflow the inner area, flexible children start from 0
  // before ClampToChild.
  const LONG remaining = std::max<LONG>(0, Height(inner) - fixedTotal);
  LONG shared = 0;
  int flexibleSeen = 0;
  LONG y = inner.top;
  for (CControlUI* item : stacked) {
    LONG height = item->GetFixedHeight();
    if (height <= 0) {
      ++flexibleSeen;
      // flexibleCount is at least 1 here, because this child was counted in the first pass.
      // Example: 100 pixels over 3 children gives 33, 33 and 34.
      height = flexibleSeen == flexibleCount ? remaining - shared : remaining / flexibleCount;
      shared += height;
    }
    const LONG width = item->GetFixedWidth() > 0 ? item->GetFixedWidth() : Width(inner);
    const SIZE size = ClampToChild(*item, {width, height});
    item->SetPos({inner.left, y, inner.left + size.cx, y + size.cy});
    // y advances by the clamped height, so a child held at its minimum or maximum moves every
    // child after it.
    y += size.cy;
  }
  PlaceFloatingChildren();
}

}  // namespace SkinUI
