// CProgressUI: a progress bar, a label with a fill picture.
//
// Attributes: "foreimage" (fill picture), "value", "min", "max" (range 0 to 100 by default; a
// maximum not above the minimum is raised to minimum plus 1; the value is kept within the
// range), "hor" ("false": the bar fills from the bottom up). The fill takes the part of the bar
// that corresponds to the value, the whole fill picture stretched into it. Belongs to the thread
// of its window.
#pragma once

#include "ui/control/label.h"

namespace SkinUI {

class CProgressUI : public CLabelUI {
 public:
  std::wstring_view GetClass() const override;
  void SetAttribute(std::wstring_view name, std::wstring_view value) override;

  int GetMinValue() const { return nMin_; }
  int GetMaxValue() const { return nMax_; }
  int GetValue() const { return nValue_; }
  void SetMinValue(int value);
  void SetMaxValue(int value);
  void SetValue(int value);
  bool IsHorizontal() const { return bHorizontal_; }
  const PictureDescriptor& GetForeImage() const { return foreImage_; }

  // The part of the bar the fill covers; empty at the minimum.
  RECT GetForeRect() const;

  void PaintStatusImage(HDC hDC) override;

 protected:
  int nMin_ = 0;
  int nMax_ = 100;
  int nValue_ = 0;
  bool bHorizontal_ = true;
  PictureDescriptor foreImage_;
};

}  // namespace SkinUI
