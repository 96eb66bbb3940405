/*
 * Holds a control's layout data and applies attributes by name. Changes become requests to the
 * window manager. Invalidate asks for a repaint of the rectangle while visible. NeedUpdate marks
 * this control for layout and tells the manager. NeedParentUpdate sends the request to the parent,
 * because float, visibility, "pos" and size limits change the parent's layout. SetPos does the
 * layout itself and clears the flag. DoPaint records the area it paints, then calls the
 * background, state and text hooks in that order.
 */
#include "ui/core/control.h"

#include "ui/core/render_engine.h"
#include "ui/core/window_manager.h"
#include "ui/markup/attribute_values.h"

namespace SkinUI {

CControlUI::~CControlUI() = default;

// The sizing attributes that set one part of a size: which size, which part.
std::optional<std::pair<SIZE CControlUI::*, LONG SIZE::*>> CControlUI::SizeAttribute(std::wstring_view name) {
  // Each entry pairs a name, matched exactly and case included, with pointers to a SIZE member and
  // its field; "maxheight" gives cxyMax_ and SIZE::cy.
  static const struct {
    std::wstring_view name;
    SIZE CControlUI::*size;
    LONG SIZE::*part;
  } kSizes[] = {{L"width", &CControlUI::cxyFixed_, &SIZE::cx},  {L"height", &CControlUI::cxyFixed_, &SIZE::cy},
                {L"minwidth", &CControlUI::cxyMin_, &SIZE::cx}, {L"minheight", &CControlUI::cxyMin_, &SIZE::cy},
                {L"maxwidth", &CControlUI::cxyMax_, &SIZE::cx}, {L"maxheight", &CControlUI::cxyMax_, &SIZE::cy}};
  for (const auto& entry : kSizes)
    if (entry.name == name) return std::pair{entry.size, entry.part};
  return std::nullopt;
}

std::wstring_view CControlUI::GetClass() const { return L"Control"; }

// The name is compared without case, so "control" also matches; callers get a void* they must cast
// back.
void* CControlUI::GetInterface(std::wstring_view name) { return EqualsIgnoringCase(name, L"Control") ? this : nullptr; }

void CControlUI::SetManager(CWindowManagerUI* manager, CControlUI* parent) {
  // No repaint or layout request is made here.
  pManager_ = manager;
  pParent_ = parent;
}

void CControlUI::ForEach(const std::function<void(CControlUI&)>& visit) { visit(*this); }

void CControlUI::SetText(std::wstring_view text) {
  // Setting the same text again does not repaint.
  if (sText_ == text) return;
  sText_ = text;
  Invalidate();
}

void CControlUI::SetPos(const RECT& rc) {
  // The old rectangle is invalidated too, so the area the control leaves gets repainted.
  const RECT old = rcItem_;
  rcItem_ = rc;
  // An inverted rectangle collapses to zero width or height: {10,0,4,8} becomes {10,0,10,8}.
  if (rcItem_.right < rcItem_.left) rcItem_.right = rcItem_.left;
  if (rcItem_.bottom < rcItem_.top) rcItem_.bottom = rcItem_.top;
  // Layout has placed this control, so the pending request is cleared.
  bUpdateNeeded_ = false;
  if (pManager_) {
    pManager_->Invalidate(old);
    pManager_->Invalidate(rcItem_);
  }
}

void CControlUI::SetFloat(bool value) {
  if (bFloat_ == value) return;
  bFloat_ = value;
  NeedParentUpdate();
}

// Example: parent {100,50,300,200}, cXY_ {10,20} and cxyFixed_ {50,20} give {110,70,160,90}.
RECT CControlUI::FloatPos(const RECT& parent) const {
  const LONG left = parent.left + cXY_.cx;
  const LONG top = parent.top + cXY_.cy;
  return {left, top, left + cxyFixed_.cx, top + cxyFixed_.cy};
}

// Showing or hiding changes the parent's layout, so the parent is asked and not only this control.
void CControlUI::SetVisible(bool value) {
  if (bVisible_ == value) return;
  bVisible_ = value;
  NeedParentUpdate();
}

// Enabling changes only the look, so a repaint is enough.
void CControlUI::SetEnabled(bool value) {
  if (bEnabled_ == value) return;
  bEnabled_ = value;
  Invalidate();
}

void CControlUI::SetAttribute(std::wstring_view name, std::wstring_view value) {
  if (name == L"name") {
    SetName(value);
  } else if (name == L"float") {
    SetFloat(ParseBool(value));
  } else if (name == L"pos") {
    const RECT rc = ParseRect(value);
    // "pos" sets both the offset and the fixed size: {10,20,60,40} gives cXY_ {10,20} and
    // cxyFixed_ {50,20}.
    cXY_ = {rc.left, rc.top};
    cxyFixed_ = {rc.right - rc.left, rc.bottom - rc.top};
    NeedParentUpdate();
  } else if (name == L"bkimage") {
    bkImage_ = PictureDescriptor::Parse(value);
    Invalidate();
  } else if (name == L"text") {
    // Before the control is bound to a manager, the value is stored as written, without
    // resolution.
    SetText(pManager_ ? pManager_->ResolveText(value) : std::wstring(value));  // "%{id}": a text by id
  } else if (name == L"visible") {
    SetVisible(ParseBool(value));
  } else if (name == L"enabled") {
    SetEnabled(ParseBool(value));
  } else if (const auto dimension = SizeAttribute(name)) {
    // Writes through the member pointers, e.g. "minwidth" into cxyMin_.cx.
    this->*dimension->first.*dimension->second = ParseInteger(value);
    NeedParentUpdate();
  } else {
    // Any other name, including a known one with different case, becomes a custom attribute.
    AddCustomAttribute(name, value);
  }
}

const std::wstring* CControlUI::GetCustomAttribute(std::wstring_view name) const {
  // The std::less<> comparator lets the view be looked up without building a wstring.
  const auto found = customAttributes_.find(name);
  return found == customAttributes_.end() ? nullptr : &found->second;
}

void CControlUI::AddCustomAttribute(std::wstring_view name, std::wstring_view value) {
  customAttributes_.try_emplace(std::wstring(name), value);  // the first occurrence wins
}

// A plain control has no children, so it answers itself or nothing.
CControlUI* CControlUI::FindControlAt(POINT pt) { return bVisible_ && RectContains(rcItem_, pt) ? this : nullptr; }

void CControlUI::DoEvent(TEventUI& event) {
  // The base reacts only to focus changes; every other event type is ignored here.
  if (event.Type == EventType::SetFocus) {
    bFocused_ = true;
    Invalidate();
  } else if (event.Type == EventType::KillFocus) {
    bFocused_ = false;
    Invalidate();
  }
}

void CControlUI::SetFocus() {
  if (pManager_) pManager_->SetFocus(this);
}

void CControlUI::DoPaint(HDC hDC, const RECT& rcPaint) {
  // Stored for the paint hooks and for a container's children, which get this area as their limit.
  rcPaint_ = RectIntersection(rcPaint, rcItem_);
  if (RectIsEmpty(rcPaint_)) return;
  PaintBkImage(hDC);
  PaintStatusImage(hDC);
  PaintText(hDC);
}

void CControlUI::PaintBkImage(HDC hDC) {
  // The picture is laid over the whole rcItem_, and DrawImage cuts it to rcPaint_.
  if (pManager_) RenderEngine::DrawImage(hDC, *pManager_, rcItem_, rcPaint_, bkImage_);
}

// Empty hooks for derived controls to fill.
void CControlUI::PaintStatusImage(HDC) {}
void CControlUI::PaintText(HDC) {}

void CControlUI::Invalidate() {
  // A hidden control asks for no repaint.
  if (pManager_ && bVisible_) pManager_->Invalidate(rcItem_);
}

void CControlUI::NeedUpdate() {
  bUpdateNeeded_ = true;
  Invalidate();
  // Without a manager only the flag is set, and the layout waits until the control is bound.
  if (pManager_) pManager_->NeedUpdate();
}

void CControlUI::NeedParentUpdate() {
  // A control with no parent asks for its own layout instead.
  if (pParent_)
    pParent_->NeedUpdate();
  else
    NeedUpdate();
}

}  // namespace SkinUI
