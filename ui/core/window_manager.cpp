/*
 * Implements the parts of CWindowManagerUI that own the control tree, window attributes, pictures
 * and notifications. AttachDialog installs a root and indexes its named controls. ReapObjects must
 * run before controls die so that focus, hover, click, timers, names, queued notifications and
 * native windows never point at freed controls. Invalidate routes dirty areas either to the native
 * window or, for layered windows, into rcDirty_ for the layered timer. Notifications go out
 * synchronously to the sender's handlers and then to the notifiers, or they are queued, merged and
 * delivered when WM_APP_NOTIFY arrives.
 */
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

// Process-wide module handle, read by GetInstance, GetInstancePath and every picture lookup;
// atomic because it is shared across window threads.
std::atomic<HINSTANCE> g_instance{nullptr};

// Answers false for null or an item already listed, so each notifier or filter appears at most
// once.
template <typename T>
bool AddOnce(std::vector<T*>& list, T* item) {
  if (!item || std::find(list.begin(), list.end(), item) != list.end()) return false;
  list.push_back(item);
  return true;
}

// Removes the first match only; answers false when the item was not listed.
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
  pRoot_.reset();
  ManagerRegistry::Remove(this);
  // Timers are killed only while the native window still exists.
  if (hWndPaint_ && IsWindow(hWndPaint_)) {
    for (const ControlTimer& timer : timers_) ::KillTimer(hWndPaint_, timer.windowId);
    if (bLayeredTimerArmed_) ::KillTimer(hWndPaint_, kLayeredUpdateTimerId);
  }
  if (hDcPaint_) ReleaseDC(hWndPaint_, hDcPaint_);
  pictureBitmaps_.clear();
  for (const auto& [key, font] : fontHandles_) DeleteObject(font);
}

void CWindowManagerUI::SetInstance(HINSTANCE instance) { g_instance = instance; }
HINSTANCE CWindowManagerUI::GetInstance() { return g_instance; }

std::filesystem::path CWindowManagerUI::GetInstancePath() {
  char path[4096] = {};
  const DWORD length = GetModuleFileNameA(g_instance, path, sizeof path);
  // The length is clamped to the buffer so the string never reads past it; parent_path drops the
  // executable's file name.
  return std::filesystem::path(std::string(path, std::min<DWORD>(length, sizeof path))).parent_path();
}

void CWindowManagerUI::Init(HWND hWnd) {
  // A second Init releases the DC of the previous window before taking one from the new window.
  if (hDcPaint_) ReleaseDC(hWndPaint_, hDcPaint_);
  hWndPaint_ = hWnd;
  hDcPaint_ = GetDC(hWnd);
  ManagerRegistry::Add(this);
}

bool CWindowManagerUI::AttachDialog(std::unique_ptr<CControlUI> root) {
  if (!root) return false;
  // The old root's references are forgotten before the move assignment below destroys it.
  if (pRoot_) ReapObjects(pRoot_.get());
  pRoot_ = std::move(root);
  // Makes the next EnsureLayout send "windowinit" for this tree.
  bFirstLayout_ = true;
  pRoot_->SetManager(this, nullptr);
  names_.clear();
  pRoot_->ForEach([this](CControlUI& control) {
    // insert_or_assign lets the control visited later win when two share a name.
    if (!control.GetName().empty()) names_.insert_or_assign(control.GetName(), &control);
  });
  NeedUpdate();
  return true;
}

CControlUI* CWindowManagerUI::FindControl(std::wstring_view name) const {
  const auto found = names_.find(name);
  return found == names_.end() ? nullptr : found->second;
}

CControlUI* CWindowManagerUI::FindControl(POINT pt) const { return pRoot_ ? pRoot_->FindControlAt(pt) : nullptr; }

void CWindowManagerUI::ReapObjects(CControlUI* control) {
  if (!control) return;
  // Each control the walk visits is dropped from every pointer, timer, name entry, queued
  // notification and native-window entry.
  control->ForEach([this](CControlUI& gone) {
    if (pFocus_ == &gone) pFocus_ = nullptr;
    if (pEventHover_ == &gone) pEventHover_ = nullptr;
    if (pEventClick_ == &gone) pEventClick_ = nullptr;
    KillTimer(&gone);
    std::erase_if(names_, [&gone](const auto& entry) { return entry.second == &gone; });
    std::erase_if(asyncNotify_, [&gone](const TNotifyUI& msg) { return msg.pSender == &gone; });
    std::erase_if(nativeWindows_, [&gone](const NativeWindow& native) { return native.control == &gone; });
  });
}

void CWindowManagerUI::UpdateLayout(const RECT& client) {
  if (!pRoot_ || !bUpdateNeeded_) return;
  // The flag is cleared before SetPos, so a NeedUpdate raised during the layout stays pending for
  // the next pass.
  bUpdateNeeded_ = false;
  pRoot_->SetPos(client);
}

void CWindowManagerUI::Invalidate(const RECT& rc) {
  // A non-layered window uses native invalidation. A layered window, or one not yet bound, gathers
  // the area into rcDirty_ for the layered refresh.
  if (hWndPaint_ && !window_.layered) {
    InvalidateRect(hWndPaint_, &rc, FALSE);
    return;
  }
  rcDirty_ = RectUnion(rcDirty_, rc);
  ArmLayeredTimer();
}

void CWindowManagerUI::SetWindowAttribute(std::wstring_view name, std::wstring_view value) {
  // Case-insensitive comparison; "noactivate", "layeredopacity" and "layeredimage" below compare
  // exactly.
  const auto is = [name](std::wstring_view known) { return EqualsIgnoringCase(name, known); };
  const auto flag = [value] { return ParseBool(value, LetterCase::IgnoringCase); };
  WindowAttributes& w = window_;
  if (is(L"size")) {
    w.initSize = ParseSize(value);
    // Before Init only the size is stored; after it, the window is resized at once, keeping its
    // position and z-order.
    if (hWndPaint_)
      SetWindowPos(hWndPaint_, nullptr, 0, 0, w.initSize.cx, w.initSize.cy, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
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
    if (hWndPaint_) {
      const LONG style = GetWindowLongW(hWndPaint_, GWL_EXSTYLE);
      const LONG bit = static_cast<LONG>(WS_EX_NOACTIVATE);
      SetWindowLongW(hWndPaint_, GWL_EXSTYLE, w.noActivate ? style | bit : style & ~bit);
    }
  } else if (is(L"opacity")) {
    // Out-of-range values are clamped: "300" gives 255 and "-5" gives 0.
    w.opacity = static_cast<BYTE>(std::clamp<LONG>(ParseInteger(value), 0, 255));
    ApplyOpacity();
  } else if (name == L"layeredopacity") {
    w.layeredOpacity = static_cast<BYTE>(std::clamp<LONG>(ParseInteger(value), 0, 255));
  } else if (name == L"layeredimage") {
    // A layered image turns the window layered, so later Invalidate calls go to rcDirty_ and the
    // 10 ms timer.
    w.layered = true;
    w.layeredImage = PictureDescriptor::Parse(value);
    if (hWndPaint_)
      SetWindowLongW(hWndPaint_, GWL_EXSTYLE,
                     GetWindowLongW(hWndPaint_, GWL_EXSTYLE) | static_cast<LONG>(WS_EX_LAYERED));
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
    windowCustomAttributes_.try_emplace(std::wstring(name), value);  // the first occurrence wins
  }
}

void CWindowManagerUI::ApplyOpacity() {
  // Does nothing until "opacity" has been given and a window is bound.
  if (!hWndPaint_ || !window_.opacity) return;
  // The platform's layered attributes: a window without a layered picture shows what it paints,
  // a layered one its picture, either with this constant opacity over everything else.
  SetWindowLongW(hWndPaint_, GWL_EXSTYLE, GetWindowLongW(hWndPaint_, GWL_EXSTYLE) | static_cast<LONG>(WS_EX_LAYERED));
  SetLayeredWindowAttributes(hWndPaint_, 0, *window_.opacity, LWA_ALPHA);
}

const std::wstring* CWindowManagerUI::GetWindowCustomAttribute(std::wstring_view name) const {
  const auto found = windowCustomAttributes_.find(name);
  return found == windowCustomAttributes_.end() ? nullptr : &found->second;
}

bool CWindowManagerUI::IsCaptionDragPoint(POINT pt, const RECT& client) const {
  const RECT& caption = window_.caption;
  // For a client of {0,0,400,300} and a caption of {0,0,0,30}, the drag area is {0,0,400,30}.
  const RECT area{client.left + caption.left, client.top + caption.top, client.right - caption.right,
                  client.top + caption.bottom};
  if (!RectContains(area, pt)) return false;
  const CControlUI* control = FindControl(pt);
  if (!control) return false;
  const std::wstring_view cls = control->GetClass();
  // A point with no control under it does not drag. A point over "Button", "Option" or "Text" is
  // left to that control.
  return cls != L"Button" && cls != L"Option" && cls != L"Text";
}

std::shared_ptr<const Picture> CWindowManagerUI::GetPicture(const PictureDescriptor& descriptor) {
  return pictures_.Get(descriptor, skinSource_, g_instance);
}

void CWindowManagerUI::ReleasePictures() {
  layerCanvas_ = DibCanvas();
  std::vector<std::uint8_t>().swap(layerAlpha_);  // "= {}" or clear() would keep the capacity
  offscreen_ = DibCanvas();
  pictureBitmaps_.clear();  // goes with the table: it holds the pixels the table dropped
  pictures_.Clear();
  // Everything is painted again once shown: the refresh timer arms only while something is dirty.
  if (hWndPaint_ && IsWindow(hWndPaint_)) GetClientRect(hWndPaint_, &rcDirty_);
}

std::size_t CWindowManagerUI::PictureBytes() const {
  const auto bytesOf = [](const DibCanvas& canvas) {
    return static_cast<std::size_t>(canvas.width()) * static_cast<std::size_t>(canvas.height()) * 4;
  };
  // 32-bit canvases cost four bytes per pixel, so a 400×300 canvas counts 480000. The stretched
  // alpha counts its capacity, one byte per pixel.
  std::size_t bytes = bytesOf(layerCanvas_) + bytesOf(offscreen_) + layerAlpha_.capacity();
  for (const auto& [key, bitmap] : pictureBitmaps_) bytes += bytesOf(bitmap);
  return bytes;
}

bool CWindowManagerUI::AddNotifier(INotifyUI* notifier) { return AddOnce(notifiers_, notifier); }
bool CWindowManagerUI::RemoveNotifier(INotifyUI* notifier) { return RemoveFrom(notifiers_, notifier); }
bool CWindowManagerUI::AddMessageFilter(IMessageFilterUI* filter) { return AddOnce(messageFilters_, filter); }
bool CWindowManagerUI::RemoveMessageFilter(IMessageFilterUI* filter) { return RemoveFrom(messageFilters_, filter); }

void CWindowManagerUI::SendNotify(TNotifyUI& msg) {
  msg.ptMouse = ptLastMousePos_;
  // Milliseconds of the steady clock truncated to 32 bits, so the value wraps after 2^32 ms.
  msg.dwTimestamp = static_cast<DWORD>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
  if (msg.pSender) {
    const auto handlers = msg.pSender->OnNotify;  // a handler may change the list
    for (const auto& handler : handlers) handler(msg);
  }
  const auto notifiers = notifiers_;  // a notifier may remove itself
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
  msg.ptMouse = ptLastMousePos_;
  // Coalescing: a second "textchanged" from the same control before delivery replaces the first in
  // place, keeping its queue position and taking the newer parameters.
  const auto repeat = std::find_if(asyncNotify_.begin(), asyncNotify_.end(), [&msg](const TNotifyUI& queued) {
    return queued.sType == msg.sType && queued.pSender == msg.pSender;
  });
  if (repeat != asyncNotify_.end())
    *repeat = msg;
  else
    asyncNotify_.push_back(msg);
  // The flag holds PostMessageW's success, so a failed post is tried again on the next queued
  // send.
  if (!bAsyncNotifyPosted_ && hWndPaint_) bAsyncNotifyPosted_ = PostMessageW(hWndPaint_, WM_APP_NOTIFY, 0, 0);
}

void CWindowManagerUI::DeliverQueuedNotifications() {
  // Cleared before delivery so a notification queued by a notifier posts a fresh message; the loop
  // below also takes it.
  bAsyncNotifyPosted_ = false;
  // A notifier may queue more or reap controls; take one at a time from the front.
  while (!asyncNotify_.empty()) {
    // Copied and erased before sending, so a notifier that reaps the sender cannot invalidate the
    // message being delivered.
    TNotifyUI msg = asyncNotify_.front();
    asyncNotify_.erase(asyncNotify_.begin());
    SendNotify(msg);
  }
}

}  // namespace SkinUI
