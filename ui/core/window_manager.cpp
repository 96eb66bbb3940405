#include "ui/core/window_manager.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "ui/core/manager_registry.h"
#include "ui/markup/attribute_values.h"

namespace SkinUI {
namespace {

struct SharedFonts {
  std::mutex mutex;
  std::map<int, TFontInfo> fonts;
};

SharedFonts& Shared() {
  static SharedFonts shared;
  return shared;
}

template <typename T>
bool AddOnce(std::vector<T*>& list, T* item) {
  if (!item || std::find(list.begin(), list.end(), item) != list.end()) return false;
  list.push_back(item);
  return true;
}

template <typename T>
bool RemoveFrom(std::vector<T*>& list, T* item) {
  const auto found = std::find(list.begin(), list.end(), item);
  if (found == list.end()) return false;
  list.erase(found);
  return true;
}

}  // namespace

CWindowManagerUI::~CWindowManagerUI() { ManagerRegistry::Remove(this); }

bool CWindowManagerUI::AttachDialog(std::unique_ptr<CControlUI> root) {
  if (!root) return false;
  if (m_pRoot) ReapObjects(m_pRoot.get());
  m_pRoot = std::move(root);
  m_pRoot->SetManager(this, nullptr);
  m_names.clear();
  m_pRoot->ForEach([this](CControlUI& control) {
    if (!control.GetName().empty()) m_names.insert_or_assign(control.GetName(), &control);
  });
  NeedUpdate();
  return true;
}

CControlUI* CWindowManagerUI::FindControl(std::wstring_view name) const {
  const auto found = m_names.find(name);
  return found == m_names.end() ? nullptr : found->second;
}

CControlUI* CWindowManagerUI::FindControl(POINT pt) const { return m_pRoot ? m_pRoot->FindControlAt(pt) : nullptr; }

void CWindowManagerUI::ReapObjects(CControlUI* control) {
  control->ForEach([this](CControlUI& gone) {
    std::erase_if(m_names, [&gone](const auto& entry) { return entry.second == &gone; });
  });
}

void CWindowManagerUI::UpdateLayout(const RECT& client) {
  if (!m_pRoot || !m_bUpdateNeeded) return;
  m_bUpdateNeeded = false;
  m_pRoot->SetPos(client);
}

void CWindowManagerUI::Invalidate(const RECT& rc) { m_rcDirty = RectUnion(m_rcDirty, rc); }

void CWindowManagerUI::SetWindowAttribute(std::wstring_view name, std::wstring_view value) {
  const auto is = [name](std::wstring_view known) { return EqualsIgnoringCase(name, known); };
  const auto flag = [value] { return ParseBool(value, LetterCase::IgnoringCase); };
  WindowAttributes& w = m_window;
  if (is(L"size")) {
    w.initSize = ParseSize(value);
  } else if (is(L"sizebox")) {
    w.sizeBox = ParseRect(value);
  } else if (is(L"caption")) {
    w.caption = ParseRect(value);
  } else if (is(L"roundcorner")) {
    w.roundCorner = ParseSize(value);
  } else if (is(L"mininfo")) {
    w.minInfo = ParseSize(value);
  } else if (is(L"maxinfo")) {
    w.maxInfo = ParseSize(value);
  } else if (is(L"showdirty")) {
    w.showDirty = flag();
  } else if (name == L"noactivate") {
    w.noActivate = flag();
  } else if (is(L"opacity")) {
    w.opacity = static_cast<BYTE>(std::clamp<LONG>(ParseInteger(value), 0, 255));
  } else if (name == L"layeredopacity") {
    w.layeredOpacity = static_cast<BYTE>(std::clamp<LONG>(ParseInteger(value), 0, 255));
  } else if (name == L"layeredimage") {
    w.layered = true;
    w.layeredImage = PictureDescriptor::Parse(value);
  } else if (is(L"disabledfontcolor")) {
    w.disabledFontColor = ParseColor(value);
  } else if (is(L"defaultfontcolor")) {
    w.defaultFontColor = ParseColor(value);
  } else if (is(L"linkfontcolor")) {
    w.linkFontColor = ParseColor(value);
  } else if (is(L"linkhoverfontcolor")) {
    w.linkHoverFontColor = ParseColor(value);
  } else if (is(L"selectedcolor")) {
    w.selectedColor = ParseColor(value);
  } else {
    m_windowCustomAttributes.try_emplace(std::wstring(name), value);  // the first occurrence wins
  }
}

const std::wstring* CWindowManagerUI::GetWindowCustomAttribute(std::wstring_view name) const {
  const auto found = m_windowCustomAttributes.find(name);
  return found == m_windowCustomAttributes.end() ? nullptr : &found->second;
}

bool CWindowManagerUI::IsCaptionDragPoint(POINT pt, const RECT& client) const {
  const RECT& caption = m_window.caption;
  const RECT area{client.left + caption.left, client.top + caption.top, client.right - caption.right,
                  client.top + caption.bottom};
  if (!RectContains(area, pt)) return false;
  const CControlUI* control = FindControl(pt);
  if (!control) return false;
  const std::wstring_view cls = control->GetClass();
  return cls != L"Button" && cls != L"Option" && cls != L"Text";
}

void CWindowManagerUI::AddFont(int id, const TFontInfo& font, bool shared) {
  if (shared) {
    std::lock_guard lock(Shared().mutex);
    Shared().fonts.insert_or_assign(id, font);
  } else {
    m_fonts.insert_or_assign(id, font);
  }
}

const TFontInfo* CWindowManagerUI::GetFont(int id) const {
  if (const auto found = m_fonts.find(id); found != m_fonts.end()) return &found->second;
  std::lock_guard lock(Shared().mutex);
  const auto found = Shared().fonts.find(id);
  return found == Shared().fonts.end() ? nullptr : &found->second;  // entries are never erased
}

const TFontInfo& CWindowManagerUI::GetFontInfo(int id) const {
  const TFontInfo* font = GetFont(id);
  return font ? *font : m_defaultFont;
}

std::shared_ptr<const Picture> CWindowManagerUI::GetPicture(const PictureDescriptor& descriptor) {
  return m_pictures.Get(descriptor, m_skinSource);
}

bool CWindowManagerUI::AddNotifier(INotifyUI* notifier) { return AddOnce(m_notifiers, notifier); }
bool CWindowManagerUI::RemoveNotifier(INotifyUI* notifier) { return RemoveFrom(m_notifiers, notifier); }
bool CWindowManagerUI::AddMessageFilter(IMessageFilterUI* filter) { return AddOnce(m_messageFilters, filter); }
bool CWindowManagerUI::RemoveMessageFilter(IMessageFilterUI* filter) { return RemoveFrom(m_messageFilters, filter); }

void CWindowManagerUI::SendNotify(TNotifyUI& msg) {
  msg.ptMouse = m_ptLastMousePos;
  msg.dwTimestamp = static_cast<DWORD>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
  if (msg.pSender) {
    const auto handlers = msg.pSender->OnNotify;  // a handler may change the list
    for (const auto& handler : handlers) handler(msg);
  }
  const auto notifiers = m_notifiers;  // a notifier may remove itself
  for (INotifyUI* notifier : notifiers) notifier->Notify(msg);
}

void CWindowManagerUI::SendNotify(CControlUI* sender, std::wstring_view type, WPARAM wParam, LPARAM lParam) {
  TNotifyUI msg;
  msg.sType = type;
  msg.pSender = sender;
  msg.wParam = wParam;
  msg.lParam = lParam;
  SendNotify(msg);
}

}  // namespace SkinUI
