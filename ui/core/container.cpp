/*
 * Keeps child controls in owned order and lays them out. Add binds a child to this container's
 * manager and to this container as parent. Add, Remove and a new "inset" mark the container for
 * layout again. SetPos first stores the container's own rectangle. It then gives every visible
 * non-floating child the inner area from its top-left corner, so such children overlap. Floating
 * children are placed last, from the outer rectangle. Painting walks children in order, so later
 * ones are drawn over earlier ones, and hit testing walks them in reverse so the later one answers
 * first.
 */
#include "ui/core/container.h"

#include <algorithm>

#include "ui/core/window_manager.h"
#include "ui/markup/attribute_values.h"

namespace SkinUI {

std::wstring_view CContainerUI::GetClass() const { return L"Container"; }

// A null child is refused. The child is bound before it joins items_; while this container is
// unbound it passes null and gets rebound later through SetManager.
bool CContainerUI::Add(std::unique_ptr<CControlUI> child) {
  if (!child) return false;
  child->SetManager(pManager_, this);
  items_.push_back(std::move(child));
  NeedUpdate();
  return true;
}

// Only direct children are searched, by pointer. The manager is handed the child before erase
// destroys it through its unique_ptr.
bool CContainerUI::Remove(CControlUI* child) {
  const auto found =
      std::find_if(items_.begin(), items_.end(), [child](const auto& item) { return item.get() == child; });
  if (found == items_.end()) return false;
  if (pManager_) pManager_->ReapObjects(child);
  items_.erase(found);
  NeedUpdate();
  return true;
}

CControlUI* CContainerUI::GetItemAt(int index) const {
  // A negative or too large index gives null.
  return index >= 0 && index < GetCount() ? items_[static_cast<std::size_t>(index)].get() : nullptr;
}

// The inset is not clamped: rcItem_ {0,0,100,50} with inset {5,5,5,5} gives {5,5,95,45}.
RECT CContainerUI::GetInnerRect() const {
  return {rcItem_.left + rcInset_.left, rcItem_.top + rcInset_.top, rcItem_.right - rcInset_.right,
          rcItem_.bottom - rcInset_.bottom};
}

void CContainerUI::SetManager(CWindowManagerUI* manager, CControlUI* parent) {
  CControlUI::SetManager(manager, parent);
  // Each child's SetManager is virtual, so a nested container rebinds its own subtree.
  for (auto& item : items_) item->SetManager(manager, this);
}

void CContainerUI::ForEach(const std::function<void(CControlUI&)>& visit) {
  visit(*this);
  for (auto& item : items_) item->ForEach(visit);
}

// Example: size 300, max 200, min 250 gives min(300,200) = 200, then max(200,250) = 250.
SIZE CContainerUI::ClampToChild(const CControlUI& child, SIZE size) {
  // The minimum wins over the maximum, as a maximum below the minimum makes no sense.
  size.cx = std::max(std::min(size.cx, static_cast<LONG>(child.GetMaxWidth())), static_cast<LONG>(child.GetMinWidth()));
  size.cy =
      std::max(std::min(size.cy, static_cast<LONG>(child.GetMaxHeight())), static_cast<LONG>(child.GetMinHeight()));
  return size;
}

void CContainerUI::PlaceFloatingChildren() {
  // Floating children are offset from the outer rectangle, so the inset does not move them.
  for (auto& item : items_)
    if (item->IsVisible() && item->IsFloat()) item->SetPos(item->FloatPos(rcItem_));
}

void CContainerUI::SetPos(const RECT& rc) {
  // Set first so GetInnerRect and PlaceFloatingChildren see the new rectangle.
  CControlUI::SetPos(rc);
  const RECT inner = GetInnerRect();
  for (auto& item : items_) {
    if (!item->IsVisible() || item->IsFloat()) continue;
    // Example: inner {5,5,95,45} and a child with max width 40 give {5,5,45,45}.
    const SIZE size = ClampToChild(*item, {Width(inner), Height(inner)});
    item->SetPos({inner.left, inner.top, inner.left + size.cx, inner.top + size.cy});
  }
  PlaceFloatingChildren();
}

void CContainerUI::SetAttribute(std::wstring_view name, std::wstring_view value) {
  if (name == L"inset") {
    rcInset_ = ParseRect(value);
    NeedUpdate();
  } else {
    CControlUI::SetAttribute(name, value);
  }
}

CControlUI* CContainerUI::FindControlAt(POINT pt) {
  // A hidden container hides its whole subtree from hits, and a point outside it misses children
  // even where they reach outside.
  if (!bVisible_ || !RectContains(rcItem_, pt)) return nullptr;
  for (auto item = items_.rbegin(); item != items_.rend(); ++item)  // the topmost first
    if (CControlUI* hit = (*item)->FindControlAt(pt)) return hit;
  // No child was hit, so the container itself answers.
  return this;
}

void CContainerUI::DoPaint(HDC hDC, const RECT& rcPaint) {
  if (RectIsEmpty(RectIntersection(rcPaint, rcItem_))) return;
  CControlUI::DoPaint(hDC, rcPaint);
  // The base DoPaint has just set rcPaint_ to the requested area cut to this container's
  // rectangle.
  const RECT inside = rcPaint_;  // children draw only within the container
  for (auto& item : items_)
    if (item->IsVisible() && !RectIsEmpty(RectIntersection(inside, item->GetPos()))) item->DoPaint(hDC, inside);
}

}  // namespace SkinUI
