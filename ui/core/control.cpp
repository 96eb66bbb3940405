#include "ui/core/control.h"

#include "ui/core/render_engine.h"
#include "ui/core/window_manager.h"
#include "ui/markup/attribute_values.h"

namespace SkinUI {

CControlUI::~CControlUI() = default;

// The sizing attributes that set one part of a size: which size, which part.
std::optional<std::pair<SIZE CControlUI::*, LONG SIZE::*>> CControlUI::SizeAttribute(std::wstring_view name) {
  static const struct {
    std::wstring_view name;
    SIZE CControlUI::*size;
    LONG SIZE::*part;
  } kSizes[] = {{L"width", &CControlUI::m_cxyFixed, &SIZE::cx}, {L"height", &CControlUI::m_cxyFixed, &SIZE::cy},
                {L"minwidth", &CControlUI::m_cxyMin, &SIZE::cx}, {L"minheight", &CControlUI::m_cxyMin, &SIZE::cy},
                {L"maxwidth", &CControlUI::m_cxyMax, &SIZE::cx}, {L"maxheight", &CControlUI::m_cxyMax, &SIZE::cy}};
  for (const auto& entry : kSizes)
    if (entry.name == name) return std::pair{entry.size, entry.part};
  return std::nullopt;
}

std::wstring_view CControlUI::GetClass() const { return L"Control"; }

void* CControlUI::GetInterface(std::wstring_view name) {
  return EqualsIgnoringCase(name, L"Control") ? this : nullptr;
}

void CControlUI::SetManager(CWindowManagerUI* manager, CControlUI* parent) {
  m_pManager = manager;
  m_pParent = parent;
}

void CControlUI::ForEach(const std::function<void(CControlUI&)>& visit) { visit(*this); }

void CControlUI::SetText(std::wstring_view text) {
  if (m_sText == text) return;
  m_sText = text;
  Invalidate();
}

void CControlUI::SetPos(const RECT& rc) {
  const RECT old = m_rcItem;
  m_rcItem = rc;
  if (m_rcItem.right < m_rcItem.left) m_rcItem.right = m_rcItem.left;
  if (m_rcItem.bottom < m_rcItem.top) m_rcItem.bottom = m_rcItem.top;
  m_bUpdateNeeded = false;
  if (m_pManager) {
    m_pManager->Invalidate(old);
    m_pManager->Invalidate(m_rcItem);
  }
}

void CControlUI::SetFloat(bool value) {
  if (m_bFloat == value) return;
  m_bFloat = value;
  NeedParentUpdate();
}

RECT CControlUI::FloatPos(const RECT& parent) const {
  const LONG left = parent.left + m_cXY.cx;
  const LONG top = parent.top + m_cXY.cy;
  return {left, top, left + m_cxyFixed.cx, top + m_cxyFixed.cy};
}

void CControlUI::SetVisible(bool value) {
  if (m_bVisible == value) return;
  m_bVisible = value;
  NeedParentUpdate();
}

void CControlUI::SetEnabled(bool value) {
  if (m_bEnabled == value) return;
  m_bEnabled = value;
  Invalidate();
}

void CControlUI::SetAttribute(std::wstring_view name, std::wstring_view value) {
  if (name == L"name") {
    SetName(value);
  } else if (name == L"float") {
    SetFloat(ParseBool(value));
  } else if (name == L"pos") {
    const RECT rc = ParseRect(value);
    m_cXY = {rc.left, rc.top};
    m_cxyFixed = {rc.right - rc.left, rc.bottom - rc.top};
    NeedParentUpdate();
  } else if (name == L"bkimage") {
    m_bkImage = PictureDescriptor::Parse(value);
    Invalidate();
  } else if (name == L"text") {
    SetText(m_pManager ? m_pManager->ResolveText(value) : std::wstring(value));  // "%{id}": a text by id
  } else if (name == L"visible") {
    SetVisible(ParseBool(value));
  } else if (name == L"enabled") {
    SetEnabled(ParseBool(value));
  } else if (const auto dimension = SizeAttribute(name)) {
    this->*dimension->first.*dimension->second = ParseInteger(value);
    NeedParentUpdate();
  } else {
    AddCustomAttribute(name, value);
  }
}

const std::wstring* CControlUI::GetCustomAttribute(std::wstring_view name) const {
  const auto found = m_customAttributes.find(name);
  return found == m_customAttributes.end() ? nullptr : &found->second;
}

void CControlUI::AddCustomAttribute(std::wstring_view name, std::wstring_view value) {
  m_customAttributes.try_emplace(std::wstring(name), value);  // the first occurrence wins
}

CControlUI* CControlUI::FindControlAt(POINT pt) {
  return m_bVisible && RectContains(m_rcItem, pt) ? this : nullptr;
}

void CControlUI::DoEvent(TEventUI& event) {
  if (event.Type == EventType::SetFocus) {
    m_bFocused = true;
    Invalidate();
  } else if (event.Type == EventType::KillFocus) {
    m_bFocused = false;
    Invalidate();
  }
}

void CControlUI::SetFocus() {
  if (m_pManager) m_pManager->SetFocus(this);
}

void CControlUI::DoPaint(HDC hDC, const RECT& rcPaint) {
  m_rcPaint = RectIntersection(rcPaint, m_rcItem);
  if (RectIsEmpty(m_rcPaint)) return;
  PaintBkImage(hDC);
  PaintStatusImage(hDC);
  PaintText(hDC);
}

void CControlUI::PaintBkImage(HDC hDC) {
  if (m_pManager) RenderEngine::DrawImage(hDC, *m_pManager, m_rcItem, m_rcPaint, m_bkImage);
}

void CControlUI::PaintStatusImage(HDC) {}
void CControlUI::PaintText(HDC) {}

void CControlUI::Invalidate() {
  if (m_pManager && m_bVisible) m_pManager->Invalidate(m_rcItem);
}

void CControlUI::NeedUpdate() {
  m_bUpdateNeeded = true;
  Invalidate();
  if (m_pManager) m_pManager->NeedUpdate();
}

void CControlUI::NeedParentUpdate() {
  if (m_pParent)
    m_pParent->NeedUpdate();
  else
    NeedUpdate();
}

}  // namespace SkinUI
