/*
 * Turns the text into word pieces and link targets whenever the text or "showhtml" changes. Each
 * painting lays the pieces out in lines and records where each link went, and mouse events are
 * hit-tested against those rectangles. ReadText clears the hover and press state because link
 * indexes change with the text, and LinkAt only sees the layout of the last painting. Links are
 * numbered in the order they appear in the text, and that number is what the "link" notification
 * carries.
 */
#include "ui/control/text.h"

#include <algorithm>
#include <utility>

#include "ui/core/render_engine.h"
#include "ui/core/window_manager.h"
#include "ui/markup/attribute_values.h"

namespace SkinUI {
namespace {

constexpr std::wstring_view kLinkOpen = L"{a";
constexpr std::wstring_view kLinkClose = L"{/a}";

// Appends the words of `text` (each with the spaces after it; a line end on its own) as pieces.
template <typename Piece>
void AddWords(std::vector<Piece>& pieces, std::wstring_view text, int link) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    // A line end becomes its own piece so that PaintText can start a new line on it.
    if (text[pos] == L'\n') {
      pieces.push_back({L"\n", link});
      ++pos;
      continue;
    }
    std::size_t end = text.find_first_of(L" \n", pos);
    if (end == std::wstring_view::npos) end = text.size();
    while (end < text.size() && text[end] == L' ') ++end;
    // Example: "ab  cd\n" gives "ab  " (ending at the space, with its spaces kept), then "cd"
    // (ending at the line end), then "\n" from the branch above.
    pieces.push_back({std::wstring(text.substr(pos, end - pos)), link});
    pos = end;
  }
}

}  // namespace

std::wstring_view CTextUI::GetClass() const { return L"Text"; }

void CTextUI::SetAttribute(std::wstring_view name, std::wstring_view value) {
  // "showhtml" changes how braces are read, so the current text is split again.
  if (name != L"showhtml") return CLabelUI::SetAttribute(name, value);
  bShowHtml_ = ParseBool(value);
  ReadText();
  Invalidate();
}

void CTextUI::SetText(std::wstring_view text) {
  CLabelUI::SetText(text);
  // The pieces come from sText_, so every text change must split them again.
  ReadText();
}

void CTextUI::ReadText() {
  pieces_.clear();
  links_.clear();
  linkRects_.clear();
  // Indexes from the old text would point at the wrong links now.
  hoverLink_ = pressedLink_ = -1;
  const std::wstring_view text = sText_;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // The next "{a}" or "{a target}"; other braces are text.
    std::size_t open = bShowHtml_ ? text.find(kLinkOpen, pos) : std::wstring_view::npos;
    // An "{a" followed by neither "}" nor a space is skipped, so "{abc}" stays text, as does an
    // "{a" at the very end of the text.
    while (open != std::wstring_view::npos &&
           !(open + 2 < text.size() && (text[open + 2] == L'}' || text[open + 2] == L' ')))
      open = text.find(kLinkOpen, open + 1);
    const std::size_t tagEnd = open == std::wstring_view::npos ? open : text.find(L'}', open);
    // An "{a" with no "}" after it, or no link at all, leaves the rest of the text plain, the "{a"
    // included.
    if (tagEnd == std::wstring_view::npos) {
      AddWords(pieces_, text.substr(pos), -1);
      break;
    }
    AddWords(pieces_, text.substr(pos, open - pos), -1);
    const std::size_t close = text.find(kLinkClose, tagEnd + 1);
    // A link without "{/a}" runs to the end of the text.
    const std::size_t shownEnd = close == std::wstring_view::npos ? text.size() : close;
    const std::wstring_view shown = text.substr(tagEnd + 1, shownEnd - tagEnd - 1);
    // Example: "{a page}go{/a}" gives the target " page", trimmed to "page", and the shown word
    // "go". "{a}go{/a}" has an empty target, so the stored content is "go".
    std::wstring_view target = text.substr(open + 2, tagEnd - open - 2);
    while (!target.empty() && target.front() == L' ') target.remove_prefix(1);
    links_.emplace_back(target.empty() ? shown : target);
    // The link just added has the index links_.size() - 1, and its pieces carry that index.
    AddWords(pieces_, shown, static_cast<int>(links_.size()) - 1);
    pos = close == std::wstring_view::npos ? text.size() : close + kLinkClose.size();
  }
}

RECT CTextUI::GetLinkRect(int index) const {
  // Returns the first rectangle recorded for the link, which belongs to its first placed piece.
  for (const auto& [link, rc] : linkRects_)
    if (link == index) return rc;
  return {};
}

int CTextUI::LinkAt(POINT pt) const {
  for (const auto& [link, rc] : linkRects_)
    if (RectContains(rc, pt)) return link;
  return -1;
}

void CTextUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case EventType::MouseMove:
    case EventType::MouseEnter:
    case EventType::MouseLeave: {
      // Leaving clears the hover; entering and moving hit-test the point. A repaint happens only
      // when the hovered link changes.
      const int hover = event.Type == EventType::MouseLeave ? -1 : LinkAt(event.ptMouse);
      if (hover != hoverLink_) {
        hoverLink_ = hover;
        Invalidate();
      }
      return;
    }
    case EventType::ButtonDown: pressedLink_ = LinkAt(event.ptMouse); return;
    case EventType::ButtonUp: {
      // The press is cleared whatever happens. A click needs the press and the release to fall on
      // the same link, while the control is enabled.
      const int pressed = std::exchange(pressedLink_, -1);
      if (pressed >= 0 && pressed == LinkAt(event.ptMouse) && pManager_ && bEnabled_)
        pManager_->SendNotify(this, L"link", static_cast<WPARAM>(pressed));  // may close the window
      return;
    }
    default: CLabelUI::DoEvent(event);
  }
}

void CTextUI::PaintText(HDC hDC) {
  // Cleared first so that a painting that draws nothing also leaves nothing to hit.
  linkRects_.clear();
  if (!pManager_ || pieces_.empty()) return;
  const WindowAttributes& window = pManager_->GetWindowAttributes();
  // A text colour of 0 falls back to the window's default colour; when the control is disabled,
  // the disabled colour wins.
  DWORD plainColor = dwTextColor_ != 0 ? dwTextColor_ : window.defaultFontColor;
  if (!bEnabled_) plainColor = window.disabledFontColor;

  // Lay the pieces out in lines, measured in the control's font.
  struct Placed {
    const Piece* piece;
    RECT rc;
  };
  std::vector<std::vector<Placed>> lines(1);
  // The font is selected only for measuring; RestoreDC gives the DC back unchanged.
  const int saved = SaveDC(hDC);
  SelectObject(hDC, pManager_->GetFontHandle(iFont_));
  TEXTMETRICW metrics;
  GetTextMetricsW(hDC, &metrics);
  // At least 1, so each line moves top forward.
  const LONG lineHeight = std::max<LONG>(1, metrics.tmHeight);
  const LONG width = Width(rcItem_);
  LONG x = 0;
  for (const Piece& piece : pieces_) {
    if (piece.text == L"\n") {
      lines.emplace_back();
      x = 0;
      continue;
    }
    SIZE extent{};
    GetTextExtentPoint32W(hDC, piece.text.c_str(), static_cast<int>(piece.text.size()), &extent);
    // A piece that does not fit starts a new line unless it already begins one. Example: width
    // 100, x 70, piece 40 wide starts a new line. A piece wider than the control stays alone and
    // is cut at the edge.
    if (x > 0 && x + extent.cx > width) {
      lines.emplace_back();
      x = 0;
    }
    // Rectangles are relative to the line's origin and are moved into place when drawn.
    lines.back().push_back({&piece, RECT{x, 0, x + extent.cx, lineHeight}});
    x += extent.cx;
  }
  RestoreDC(hDC, saved);

  LONG top = rcItem_.top;
  for (const auto& line : lines) {
    // Lines below the control are not drawn, and their links get no rectangle, so they cannot be
    // clicked.
    if (top >= rcItem_.bottom) break;
    const LONG used = line.empty() ? 0 : line.back().rc.right;
    // The used width includes the last piece's trailing spaces. Example: width 100, used 60 and
    // "center" give a shift of 20.
    const LONG shift = align_ == TextAlign::Center ? (width - used) / 2 : align_ == TextAlign::Right ? width - used : 0;
    for (const Placed& placed : line) {
      RECT rc = placed.rc;
      OffsetRect(&rc, rcItem_.left + shift, top);
      const int link = placed.piece->link;
      DWORD color = plainColor;
      // A disabled control draws its links in the plain (disabled) colour.
      if (link >= 0 && bEnabled_) color = link == hoverLink_ ? window.linkHoverFontColor : window.linkFontColor;
      if (link >= 0) linkRects_.emplace_back(link, rc);
      // Drawing is clipped to the control, but linkRects_ keeps the unclipped rectangle.
      RenderEngine::DrawText(hDC, *pManager_, RectIntersection(rc, rcItem_), placed.piece->text, color, iFont_,
                             DT_SINGLELINE | DT_LEFT | DT_TOP | DT_NOPREFIX);
    }
    top += lineHeight;
  }
}

}  // namespace SkinUI
