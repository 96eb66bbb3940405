#include "ui/core/window_manager.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "platform/kernel/module.h"
#include "platform/window/layered.h"
#include "platform/window/paint.h"
#include "platform/window/window.h"
#include "ui/core/manager_registry.h"
#include "ui/markup/attribute_values.h"

namespace SkinUI {
namespace {

std::atomic<HINSTANCE> g_instance{nullptr};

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

CWindowManagerUI::~CWindowManagerUI() {
  // The controls go first, while the lists they take themselves out of (filters, translators,
  // native windows) still exist.
  m_pRoot.reset();
  ManagerRegistry::Remove(this);
  if (m_hWndPaint && IsWindow(m_hWndPaint)) {
    for (const ControlTimer& timer : m_timers) ::KillTimer(m_hWndPaint, timer.windowId);
    if (m_bLayeredTimerArmed) ::KillTimer(m_hWndPaint, kLayeredUpdateTimerId);
  }
  if (m_hDcPaint) ReleaseDC(m_hWndPaint, m_hDcPaint);
  m_pictureBitmaps.clear();
  for (const auto& [key, font] : m_fontHandles) DeleteObject(font);
}

void CWindowManagerUI::SetInstance(HINSTANCE instance) { g_instance = instance; }
HINSTANCE CWindowManagerUI::GetInstance() { return g_instance; }

std::filesystem::path CWindowManagerUI::GetInstancePath() {
  char path[4096] = {};
  const DWORD length = GetModuleFileNameA(g_instance, path, sizeof path);
  return std::filesystem::path(std::string(path, std::min<DWORD>(length, sizeof path))).parent_path();
}

void CWindowManagerUI::Init(HWND hWnd) {
  if (m_hDcPaint) ReleaseDC(m_hWndPaint, m_hDcPaint);
  m_hWndPaint = hWnd;
  m_hDcPaint = GetDC(hWnd);
  ManagerRegistry::Add(this);
}

bool CWindowManagerUI::AttachDialog(std::unique_ptr<CControlUI> root) {
  if (!root) return false;
  if (m_pRoot) ReapObjects(m_pRoot.get());
  m_pRoot = std::move(root);
  m_bFirstLayout = true;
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
  if (!control) return;
  control->ForEach([this](CControlUI& gone) {
    if (m_pFocus == &gone) m_pFocus = nullptr;
    if (m_pEventHover == &gone) m_pEventHover = nullptr;
    if (m_pEventClick == &gone) m_pEventClick = nullptr;
    KillTimer(&gone);
    std::erase_if(m_names, [&gone](const auto& entry) { return entry.second == &gone; });
    std::erase_if(m_asyncNotify, [&gone](const TNotifyUI& msg) { return msg.pSender == &gone; });
    std::erase_if(m_nativeWindows, [&gone](const NativeWindow& native) { return native.control == &gone; });
  });
}

void CWindowManagerUI::UpdateLayout(const RECT& client) {
  if (!m_pRoot || !m_bUpdateNeeded) return;
  m_bUpdateNeeded = false;
  m_pRoot->SetPos(client);
}

void CWindowManagerUI::Invalidate(const RECT& rc) {
  if (m_hWndPaint && !m_window.layered) {
    InvalidateRect(m_hWndPaint, &rc, FALSE);
    return;
  }
  m_rcDirty = RectUnion(m_rcDirty, rc);
  ArmLayeredTimer();
}

void CWindowManagerUI::SetWindowAttribute(std::wstring_view name, std::wstring_view value) {
  const auto is = [name](std::wstring_view known) { return EqualsIgnoringCase(name, known); };
  const auto flag = [value] { return ParseBool(value, LetterCase::IgnoringCase); };
  WindowAttributes& w = m_window;
  if (is(L"size")) {
    w.initSize = ParseSize(value);
    if (m_hWndPaint)
      SetWindowPos(m_hWndPaint, nullptr, 0, 0, w.initSize.cx, w.initSize.cy, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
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
    if (m_hWndPaint) {
      const LONG style = GetWindowLongW(m_hWndPaint, GWL_EXSTYLE);
      const LONG bit = static_cast<LONG>(WS_EX_NOACTIVATE);
      SetWindowLongW(m_hWndPaint, GWL_EXSTYLE, w.noActivate ? style | bit : style & ~bit);
    }
  } else if (is(L"opacity")) {
    w.opacity = static_cast<BYTE>(std::clamp<LONG>(ParseInteger(value), 0, 255));
    ApplyOpacity();
  } else if (name == L"layeredopacity") {
    w.layeredOpacity = static_cast<BYTE>(std::clamp<LONG>(ParseInteger(value), 0, 255));
  } else if (name == L"layeredimage") {
    w.layered = true;
    w.layeredImage = PictureDescriptor::Parse(value);
    if (m_hWndPaint)
      SetWindowLongW(m_hWndPaint, GWL_EXSTYLE, GetWindowLongW(m_hWndPaint, GWL_EXSTYLE) | static_cast<LONG>(WS_EX_LAYERED));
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

void CWindowManagerUI::ApplyOpacity() {
  if (!m_hWndPaint || !m_window.opacity) return;
  // The platform's layered attributes: a window without a layered picture shows what it paints,
  // a layered one its picture, either with this constant opacity over everything else.
  SetWindowLongW(m_hWndPaint, GWL_EXSTYLE, GetWindowLongW(m_hWndPaint, GWL_EXSTYLE) | static_cast<LONG>(WS_EX_LAYERED));
  SetLayeredWindowAttributes(m_hWndPaint, 0, *m_window.opacity, LWA_ALPHA);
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

std::shared_ptr<const Picture> CWindowManagerUI::GetPicture(const PictureDescriptor& descriptor) {
  return m_pictures.Get(descriptor, m_skinSource, g_instance);
}

void CWindowManagerUI::ReleasePictures() {
  m_layerCanvas = DibCanvas();
  m_layerAlpha = {};  // clear() would keep the capacity
  m_offscreen = DibCanvas();
  m_pictureBitmaps.clear();  // goes with the table: it holds the pixels the table dropped
  m_pictures.Clear();
  // Everything is painted again once shown: the refresh timer arms only while something is dirty.
  if (m_hWndPaint && IsWindow(m_hWndPaint)) GetClientRect(m_hWndPaint, &m_rcDirty);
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

void CWindowManagerUI::SendNotify(CControlUI* sender, std::wstring_view type, WPARAM wParam, LPARAM lParam,
                                  bool async) {
  TNotifyUI msg;
  msg.sType = type;
  msg.pSender = sender;
  msg.wParam = wParam;
  msg.lParam = lParam;
  if (!async) {
    SendNotify(msg);
    return;
  }
  msg.ptMouse = m_ptLastMousePos;
  const auto repeat = std::find_if(m_asyncNotify.begin(), m_asyncNotify.end(), [&msg](const TNotifyUI& queued) {
    return queued.sType == msg.sType && queued.pSender == msg.pSender;
  });
  if (repeat != m_asyncNotify.end())
    *repeat = msg;
  else
    m_asyncNotify.push_back(msg);
  if (!m_bAsyncNotifyPosted && m_hWndPaint) m_bAsyncNotifyPosted = PostMessageW(m_hWndPaint, WM_APP_NOTIFY, 0, 0);
}

void CWindowManagerUI::DeliverQueuedNotifications() {
  m_bAsyncNotifyPosted = false;
  // A notifier may queue more or reap controls; take one at a time from the front.
  while (!m_asyncNotify.empty()) {
    TNotifyUI msg = m_asyncNotify.front();
    m_asyncNotify.erase(m_asyncNotify.begin());
    SendNotify(msg);
  }
}

}  // namespace SkinUI
