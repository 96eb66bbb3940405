// CVerticalLayoutUI: a container stacking its non-floating children from top to bottom.
//
// A child with a fixed height gets that height; the children without one share the height that
// remains equally (the last one takes the rounding rest). Each child is as wide as the inner
// area unless it has a fixed width; minimum and maximum sizes are kept. Floating children are
// placed as in any container. Belongs to the thread of its window.
#pragma once

#include "ui/core/container.h"

namespace SkinUI {

class CVerticalLayoutUI : public CContainerUI {
 public:
  std::wstring_view GetClass() const override;
  void SetPos(const RECT& rc) override;
};

}  // namespace SkinUI
