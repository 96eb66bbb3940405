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
    if (text[pos] == L'\n') {
      pieces.push_back({L"\n", link});
      ++pos;
      continue;
    }
    std::size_t end = text.find_first_of(L" \n", pos);
    if (end == std::wstring_view::npos) end = text.size();
    while (end < text.size() && text[end] == L' ') ++end;
    pieces.push_back({std::wstring(text.substr(pos, end - pos)), link});
    pos = end;
  }
}

}  // namespace

std::wstring_view CTextUI::GetClass() const { return L"Text"; }

void CTextUI::SetAttribute(std::wstring_view name, std::wstring_view value) {
  if (name != L"showhtml") return CLabelUI::SetAttribute(name, value);
  m_bShowHtml = ParseBool(value);
  ReadText();
  Invalidate();
}

void CTextUI::SetText(std::wstring_view text) {
  CLabelUI::SetText(text);
  ReadText();
}

void CTextUI::ReadText() {
  m_pieces.clear();
  m_links.clear();
  m_linkRects.clear();
  m_hoverLink = m_pressedLink = -1;
  const std::wstring_view text = m_sText;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // The next "{a}" or "{a target}"; other braces are text.
    std::size_t open = m_bShowHtml ? text.find(kLinkOpen, pos) : std::wstring_view::npos;
    while (open != std::wstring_view::npos && !(open + 2 < text.size() && (text[open + 2] == L'}' || text[open + 2] == L' ')))
      open = text.find(kLinkOpen, open + 1);
    const std::size_t tagEnd = open == std::wstring_view::npos ? open : text.find(L'}', open);
    if (tagEnd == std::wstring_view::npos) {
      AddWords(m_pieces, text.substr(pos), -1);
      break;
    }
    AddWords(m_pieces, text.substr(pos, open - pos), -1);
    const std::size_t close = text.find(kLinkClose, tagEnd + 1);
    const std::size_t shownEnd = close == std::wstring_view::npos ? text.size() : close;
    const std::wstring_view shown = text.substr(tagEnd + 1, shownEnd - tagEnd - 1);
    std::wstring_view target = text.substr(open + 2, tagEnd - open - 2);
    while (!target.empty() && target.front() == L' ') target.remove_prefix(1);
    m_links.emplace_back(target.empty() ? shown : target);
    AddWords(m_pieces, shown, static_cast<int>(m_links.size()) - 1);
    pos = close == std::wstring_view::npos ? text.size() : close + kLinkClose.size();
  }
}

RECT CTextUI::GetLinkRect(int index) const {
  for (const auto& [link, rc] : m_linkRects)
    if (link == index) return rc;
  return {};
}

int CTextUI::LinkAt(POINT pt) const {
  for (const auto& [link, rc] : m_linkRects)
    if (RectContains(rc, pt)) return link;
  return -1;
}

void CTextUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case EventType::MouseMove:
    case EventType::MouseEnter:
    case EventType::MouseLeave: {
      const int hover = event.Type == EventType::MouseLeave ? -1 : LinkAt(event.ptMouse);
      if (hover != m_hoverLink) {
        m_hoverLink = hover;
        Invalidate();
      }
      return;
    }
    case EventType::ButtonDown:
      m_pressedLink = LinkAt(event.ptMouse);
      return;
    case EventType::ButtonUp: {
      const int pressed = std::exchange(m_pressedLink, -1);
      if (pressed >= 0 && pressed == LinkAt(event.ptMouse) && m_pManager && m_bEnabled)
        m_pManager->SendNotify(this, L"link", static_cast<WPARAM>(pressed));  // may close the window
      return;
    }
    default:
      CLabelUI::DoEvent(event);
  }
}

void CTextUI::PaintText(HDC hDC) {
  m_linkRects.clear();
  if (!m_pManager || m_pieces.empty()) return;
  const WindowAttributes& window = m_pManager->GetWindowAttributes();
  DWORD plainColor = m_dwTextColor != 0 ? m_dwTextColor : window.defaultFontColor;
  if (!m_bEnabled) plainColor = window.disabledFontColor;

  // Lay the pieces out in lines, measured in the control's font.
  struct Placed {
    const Piece* piece;
    RECT rc;
  };
  std::vector<std::vector<Placed>> lines(1);
  const int saved = SaveDC(hDC);
  SelectObject(hDC, m_pManager->GetFontHandle(m_iFont));
  TEXTMETRICW metrics;
  GetTextMetricsW(hDC, &metrics);
  const LONG lineHeight = std::max<LONG>(1, metrics.tmHeight);
  const LONG width = Width(m_rcItem);
  LONG x = 0;
  for (const Piece& piece : m_pieces) {
    if (piece.text == L"\n") {
      lines.emplace_back();
      x = 0;
      continue;
    }
    SIZE extent{};
    GetTextExtentPoint32W(hDC, piece.text.c_str(), static_cast<int>(piece.text.size()), &extent);
    if (x > 0 && x + extent.cx > width) {
      lines.emplace_back();
      x = 0;
    }
    lines.back().push_back({&piece, RECT{x, 0, x + extent.cx, lineHeight}});
    x += extent.cx;
  }
  RestoreDC(hDC, saved);

  LONG top = m_rcItem.top;
  for (const auto& line : lines) {
    if (top >= m_rcItem.bottom) break;
    const LONG used = line.empty() ? 0 : line.back().rc.right;
    const LONG shift = m_align == TextAlign::Center ? (width - used) / 2 : m_align == TextAlign::Right ? width - used : 0;
    for (const Placed& placed : line) {
      RECT rc = placed.rc;
      OffsetRect(&rc, m_rcItem.left + shift, top);
      const int link = placed.piece->link;
      DWORD color = plainColor;
      if (link >= 0 && m_bEnabled) color = link == m_hoverLink ? window.linkHoverFontColor : window.linkFontColor;
      if (link >= 0) m_linkRects.emplace_back(link, rc);
      RenderEngine::DrawText(hDC, *m_pManager, RectIntersection(rc, m_rcItem), placed.piece->text, color, m_iFont,
                             DT_SINGLELINE | DT_LEFT | DT_TOP | DT_NOPREFIX);
    }
    top += lineHeight;
  }
}

}  // namespace SkinUI
