// CContainerUI: a control that owns child controls and lays them out.
//
// A child that is not floating gets the container's whole inner area (its rectangle less
// "inset"), kept within the child's own minimum and maximum sizes; a floating child gets the
// rectangle of its "pos", moved by the container's top-left corner. Children are drawn and hit
// in order, later ones on top. Belongs to the thread of its window.
#pragma once

#include <memory>
#include <vector>

#include "ui/core/control.h"

namespace SkinUI {

class CContainerUI : public CControlUI {
 public:
  std::wstring_view GetClass() const override;

  // Takes ownership of the child and binds it to this container's window.
  bool Add(std::unique_ptr<CControlUI> child);
  bool Remove(CControlUI* child);  // destroys it
  int GetCount() const { return static_cast<int>(items_.size()); }
  CControlUI* GetItemAt(int index) const;

  const RECT& GetInset() const { return rcInset_; }
  RECT GetInnerRect() const;

  void SetManager(CWindowManagerUI* manager, CControlUI* parent) override;
  void ForEach(const std::function<void(CControlUI&)>& visit) override;
  void SetPos(const RECT& rc) override;
  void SetAttribute(std::wstring_view name, std::wstring_view value) override;
  CControlUI* FindControlAt(POINT pt) override;
  void DoPaint(HDC hDC, const RECT& rcPaint) override;

 protected:
  // Places the floating children; the non-floating ones are the layout's business.
  void PlaceFloatingChildren();
  // A size kept within the child's minimum and maximum.
  static SIZE ClampToChild(const CControlUI& child, SIZE size);

  std::vector<std::unique_ptr<CControlUI>> items_;
  RECT rcInset_{};
};

}  // namespace SkinUI
