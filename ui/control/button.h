// CButtonUI: a clickable label with state pictures.
//
// "normalimage" is drawn over the background in every state that has no picture of its own
// ("hotimage" under the pointer, "pushedimage" while pressed, "disabledimage" when disabled).
// A click (release over the pressed button) sends the notification "click". Belongs to the
// thread of its window.
#pragma once

#include "ui/control/label.h"

namespace SkinUI {

class CButtonUI : public CLabelUI {
 public:
  std::wstring_view GetClass() const override;
  void SetAttribute(std::wstring_view name, std::wstring_view value) override;

  enum State : UINT { kHot = 1, kPushed = 2, kCaptured = 4 };
  UINT GetButtonState() const { return uButtonState_; }
  // The picture for the current state, falling back to the normal one.
  const PictureDescriptor& GetStateImage() const;
  const PictureDescriptor& GetNormalImage() const { return normalImage_; }

  // Sends "click" (also for keyboard activation: Space or Return while focused).
  virtual bool Activate();
  void DoEvent(TEventUI& event) override;
  void PaintStatusImage(HDC hDC) override;

 protected:
  UINT uButtonState_ = 0;
  PictureDescriptor normalImage_;
  PictureDescriptor hotImage_;
  PictureDescriptor pushedImage_;
  PictureDescriptor disabledImage_;
};

}  // namespace SkinUI
