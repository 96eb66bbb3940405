// CLabelUI: one line of text in a font and colour, placed as "align" says.
//
// Attributes: "font" (id in the window's font table; absent or unknown: the default font),
// "textcolor" (ARGB; the alpha byte is ignored when drawing), "align" (contains "left",
// "center" or "right", checked in that order, the last match winning), "enabledeffect" and
// "enabledstroke" (an outline effect drawn only when both are set). Text is single-line and
// vertically centred; text wider than the label ends in an ellipsis. Belongs to the thread of
// its window.
#pragma once

#include "ui/core/control.h"

namespace SkinUI {

enum class TextAlign { Left, Center, Right };

class CLabelUI : public CControlUI {
 public:
  std::wstring_view GetClass() const override;
  void SetAttribute(std::wstring_view name, std::wstring_view value) override;

  int GetFont() const { return iFont_; }  // -1: the window's default font
  DWORD GetTextColor() const { return dwTextColor_; }
  TextAlign GetTextAlign() const { return align_; }
  bool IsEffectEnabled() const { return bEnableEffect_; }
  bool IsStrokeEnabled() const { return bEnableStroke_; }
  // The DrawTextW flags the text is drawn with: one line, vertically centred, ellipsis, "align".
  UINT GetTextStyle() const;

  void PaintText(HDC hDC) override;

 protected:
  int iFont_ = -1;
  DWORD dwTextColor_ = 0;
  TextAlign align_ = TextAlign::Left;
  bool bEnableEffect_ = false;
  bool bEnableStroke_ = false;
};

}  // namespace SkinUI
