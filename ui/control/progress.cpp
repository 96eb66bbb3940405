/*
 * Keeps a value inside a minimum and maximum and draws the fill picture over the part of the bar
 * the value reaches. Setting the minimum re-applies the maximum, and setting the maximum
 * re-applies the value, so every change leaves nMin_ below nMax_ and the value between them.
 */
#include "ui/control/progress.h"

#include <algorithm>

#include "ui/core/render_engine.h"
#include "ui/core/window_manager.h"
#include "ui/markup/attribute_values.h"

namespace SkinUI {

std::wstring_view CProgressUI::GetClass() const { return L"Progress"; }

void CProgressUI::SetMinValue(int value) {
  nMin_ = value;
  // Example: min set to 150 while max is 100 makes max 151, and then the value is clamped to 150.
  SetMaxValue(nMax_);
}

void CProgressUI::SetMaxValue(int value) {
  nMax_ = value > nMin_ ? value : nMin_ + 1;
  SetValue(nValue_);
}

void CProgressUI::SetValue(int value) {
  const int kept = std::clamp(value, nMin_, nMax_);
  // Clamping before comparing means a value outside the range that clamps to the current one
  // causes no repaint.
  if (kept == nValue_) return;
  nValue_ = kept;
  Invalidate();
}

RECT CProgressUI::GetForeRect() const {
  RECT rc = rcItem_;
  // Done in 64 bits so that the product with the bar size cannot overflow. The range is never 0
  // because max always exceeds min. Example: value 30 in 0..100 on a 200-pixel bar gives right =
  // left + 60.
  const long long done = static_cast<long long>(nValue_) - nMin_;
  const long long range = static_cast<long long>(nMax_) - nMin_;
  if (bHorizontal_)
    rc.right = rc.left + static_cast<LONG>(done * Width(rcItem_) / range);
  else
    rc.top = rc.bottom - static_cast<LONG>(done * Height(rcItem_) / range);
  return rc;
}

void CProgressUI::PaintStatusImage(HDC hDC) {
  const RECT fore = GetForeRect();
  // At the minimum the fill rect is empty, so nothing is drawn.
  if (pManager_ && !RectIsEmpty(fore)) RenderEngine::DrawImage(hDC, *pManager_, fore, rcPaint_, foreImage_);
}

void CProgressUI::SetAttribute(std::wstring_view name, std::wstring_view value) {
  if (name == L"foreimage") {
    foreImage_ = PictureDescriptor::Parse(value);
    Invalidate();
  } else if (name == L"value") {
    SetValue(ParseInteger(value));
  } else if (name == L"min") {
    SetMinValue(ParseInteger(value));
  } else if (name == L"max") {
    SetMaxValue(ParseInteger(value));
  } else if (name == L"hor") {
    bHorizontal_ = ParseBool(value);
    Invalidate();
  } else {
    CLabelUI::SetAttribute(name, value);
  }
}

}  // namespace SkinUI
