// COptionUI: a button that stays selected.
//
// Attributes of a button, and "selected" (boolean), "group" (of the options in one window with
// the same group one is selected at a time; without a group a click turns the option on and
// off), "selectedimage" (drawn instead of the state picture while selected) and
// "selectedtextcolor". A selected option without a "selectedimage" shows the window's
// "selectedcolor" behind its state picture. A change of the selection sends "selectchanged",
// then the click sends "click". Belongs to the thread of its window.
#pragma once

#include <string>

#include "ui/control/button.h"

namespace SkinUI {

class COptionUI : public CButtonUI {
 public:
  std::wstring_view GetClass() const override;
  void* GetInterface(std::wstring_view name) override;
  void SetAttribute(std::wstring_view name, std::wstring_view value) override;

  bool IsSelected() const { return bSelected_; }
  // Selects or unselects the option; selecting one of a group unselects the others.
  void Selected(bool selected);
  const std::wstring& GetGroup() const { return sGroup_; }

  bool Activate() override;
  void PaintStatusImage(HDC hDC) override;
  void PaintText(HDC hDC) override;

 private:
  bool bSelected_ = false;
  std::wstring sGroup_;
  PictureDescriptor selectedImage_;
  DWORD dwSelectedTextColor_ = 0;
};

}  // namespace SkinUI
