// CTextUI: text over several lines that may hold links.
//
// Attributes of a label, and "showhtml": "true" reads links in the text, written
// {a}shown words{/a} or {a target}shown words{/a}. Links are drawn in the window's
// "linkfontcolor", the link under the pointer in its "linkhoverfontcolor"; a click on a link
// (pressed and released over it) sends the notification "link" with the link's index in wParam.
// Lines break at spaces when the next word would not fit, and at line ends; "align" places each
// line; the text starts at the top. Belongs to the thread of its window.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ui/control/label.h"

namespace SkinUI {

class CTextUI : public CLabelUI {
 public:
  std::wstring_view GetClass() const override;
  void SetAttribute(std::wstring_view name, std::wstring_view value) override;
  void SetText(std::wstring_view text) override;

  bool IsShowHtml() const { return bShowHtml_; }
  int GetLinkCount() const { return static_cast<int>(links_.size()); }
  // A link's target, or its shown words when it names none.
  const std::wstring& GetLinkContent(int index) const { return links_.at(static_cast<std::size_t>(index)); }
  // Where the link was drawn last (the first line it is on); empty before it was drawn.
  RECT GetLinkRect(int index) const;
  int GetHoverLink() const { return hoverLink_; }

  void DoEvent(TEventUI& event) override;
  void PaintText(HDC hDC) override;

 private:
  struct Piece {
    std::wstring text;  // a word with the spaces after it, or "\n"
    int link;           // -1: plain text
  };
  // Splits the text into pieces and links, as "showhtml" says.
  void ReadText();
  // The link drawn at the point, or -1.
  int LinkAt(POINT pt) const;

  bool bShowHtml_ = false;
  std::vector<Piece> pieces_;
  std::vector<std::wstring> links_;
  std::vector<std::pair<int, RECT>> linkRects_;  // from the last painting
  int hoverLink_ = -1;
  int pressedLink_ = -1;
};

}  // namespace SkinUI
