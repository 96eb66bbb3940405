// The window half of CWindowManagerUI: window messages turned into control events, painting,
// timers of controls, focus, accelerator translators and native child windows.
#include <algorithm>
#include <utility>

#include "platform/window/input.h"
#include "platform/window/paint.h"
#include "platform/window/window.h"
#include "ui/core/manager_registry.h"
#include "ui/core/render_engine.h"
#include "ui/core/window_manager.h"

namespace SkinUI {
namespace {

// Uses the signed macros, so a point left of or above the client area, reported while the pointer
// is captured, stays negative instead of wrapping to a large value.
POINT PointOf(LPARAM lParam) { return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

// The message the thread's loop is dispatching after its pre-translation offered it to the
// window's message filters; they do not see it a second time.
thread_local const MSG* t_preTranslated = nullptr;

}  // namespace

// Builds the event and hands it straight to the control's DoEvent. A null control is a no-op, so
// callers can pass a previous hover or focus control that may be null without checking it.
void CWindowManagerUI::SendEvent(CControlUI* control, EventType type, POINT pt, WPARAM key, WPARAM wParam) {
  if (!control) return;
  TEventUI event;
  event.Type = type;
  event.pSender = control;
  event.dwTimestamp = GetTickCount();
  event.ptMouse = pt;
  event.chKey = key;
  event.wParam = wParam;
  control->DoEvent(event);
}

// Answers true when the message is fully handled and lRes holds its result. False lets the caller
// go on with its own handling. The window's message filters are asked first, unless the loop's
// pre-translation has already offered them this message.
bool CWindowManagerUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  if (!hWndPaint_) return false;
  // The marker is consumed on first use. A message sent while this one is handled finds it cleared
  // and goes to the filters normally. Only a message equal to the pre-translated one in window,
  // message and both parameters is skipped.
  const MSG* pre = std::exchange(t_preTranslated, nullptr);
  const bool filtered =
      pre && pre->hwnd == hWndPaint_ && pre->message == uMsg && pre->wParam == wParam && pre->lParam == lParam;
  if (!filtered) {
    const auto filters = messageFilters_;  // a filter may remove itself
    for (IMessageFilterUI* filter : filters) {
      bool handled = false;
      const LRESULT result = filter->MessageHandler(uMsg, wParam, lParam, handled);
      // The first filter that sets handled ends the search. Later filters and the built-in
      // handling below never see the message.
      if (handled) {
        lRes = result;
        return true;
      }
    }
  }

  switch (uMsg) {
    // Delivers queued notifications on this window's thread.
    case WM_APP_NOTIFY:
      DeliverQueuedNotifications();
      lRes = 0;
      return true;
    // Answering 1 reports the background as erased; painting fills the update area from the
    // offscreen canvas instead.
    case WM_ERASEBKGND: lRes = 1; return true;
    case WM_PAINT:
      PaintWindow();
      lRes = 0;
      return true;
    // Paints the whole tree directly into the caller's device context, without the offscreen
    // canvas. Without a root the message is left to default handling.
    case WM_PRINTCLIENT: {
      if (!pRoot_) return false;
      EnsureLayout();
      RECT client;
      GetClientRect(hWndPaint_, &client);
      pRoot_->DoPaint(reinterpret_cast<HDC>(wParam), client);
      lRes = 0;
      return true;
    }
    // Both branches answer false, so default handling still shows or hides the window.
    case WM_SHOWWINDOW:
      if (wParam)
        ArmLayeredTimer();
      else
        ReleasePictures();  // a hidden window (the main one during the login) keeps no pictures
      return false;
    // Layout is only marked stale here and redone at the next paint. A layered window also gets
    // its whole client area marked for redraw at the new size.
    case WM_SIZE:
      if (pRoot_) pRoot_->NeedUpdate();
      if (window_.layered) {
        RECT client;
        GetClientRect(hWndPaint_, &client);
        Invalidate(client);
      }
      return false;
    // Only positive limits override the system's. With minInfo of 400 by 0, the minimum tracking
    // width becomes 400 and the system's minimum height stays.
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      if (window_.minInfo.cx > 0) info->ptMinTrackSize.x = window_.minInfo.cx;
      if (window_.minInfo.cy > 0) info->ptMinTrackSize.y = window_.minInfo.cy;
      if (window_.maxInfo.cx > 0) info->ptMaxTrackSize.x = window_.maxInfo.cx;
      if (window_.maxInfo.cy > 0) info->ptMaxTrackSize.y = window_.maxInfo.cy;
      return false;
    }
    // Control timers run under window-wide ids. The entry found by that id supplies the control
    // and its own id, which the Timer event carries in wParam. An unknown id is left to default
    // handling.
    case WM_TIMER: {
      if (wParam == kLayeredUpdateTimerId) {
        OnLayeredTimer();
        lRes = 0;
        return true;
      }
      const auto timer = std::find_if(timers_.begin(), timers_.end(),
                                      [wParam](const ControlTimer& t) { return t.windowId == wParam; });
      if (timer == timers_.end()) return false;
      SendEvent(timer->control, EventType::Timer, ptLastMousePos_, 0, timer->localId);
      lRes = 0;
      return true;
    }
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    // Mouse messages answer false, so the window's own handling still runs after the control
    // events.
    case WM_CAPTURECHANGED: OnMouseEvent(uMsg, wParam, lParam); return false;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
      // Key messages go only to the focused control; with no focus nothing is sent.
      if (!pFocus_) return false;
      SendEvent(pFocus_,
                uMsg == WM_KEYDOWN ? EventType::KeyDown
                : uMsg == WM_KEYUP ? EventType::KeyUp
                                   : EventType::Char,
                ptLastMousePos_, wParam);
      return false;
    default: return false;
  }
}

void CWindowManagerUI::OnMouseEvent(UINT uMsg, WPARAM, LPARAM lParam) {
  switch (uMsg) {
    case WM_MOUSEMOVE: {
      const POINT pt = PointOf(lParam);
      ptLastMousePos_ = pt;
      TRACKMOUSEEVENT track;
      track.dwFlags = TME_LEAVE;
      track.hwndTrack = hWndPaint_;
      TrackMouseEvent(&track);
      // Hover is updated before the move is sent. During a press, moves go to the pressed control
      // even when the pointer is outside it, because the window holds the capture.
      SetHover(FindControl(pt), pt);
      SendEvent(pEventClick_ ? pEventClick_ : pEventHover_, EventType::MouseMove, pt);
      break;
    }
    case WM_MOUSELEAVE:
      // During a press, leaving the window does not clear the hover, so the pressed control keeps
      // its state until release.
      if (!pEventClick_) SetHover(nullptr, ptLastMousePos_);
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const POINT pt = PointOf(lParam);
      ptLastMousePos_ = pt;
      CControlUI* control = FindControl(pt);
      // A press on no control or on a disabled one starts nothing: no capture and no pressed
      // control.
      if (!control || !control->IsEnabled()) break;
      pEventClick_ = control;
      // Capture makes the release arrive here even when it happens outside the window.
      SetCapture(hWndPaint_);
      SendEvent(control, uMsg == WM_LBUTTONDOWN ? EventType::ButtonDown : EventType::DblClick, pt);
      break;
    }
    case WM_LBUTTONUP: {
      const POINT pt = PointOf(lParam);
      ptLastMousePos_ = pt;
      // A release with no recorded press sends nothing.
      CControlUI* pressed = std::exchange(pEventClick_, nullptr);
      if (!pressed) break;
      // Releasing the capture sends WM_CAPTURECHANGED. Because the pressed control is already
      // cleared, that message does not send a second ButtonUp.
      if (GetCapture() == hWndPaint_) ReleaseCapture();
      SendEvent(pressed, EventType::ButtonUp, pt);  // may lead to the window closing
      break;
    }
    case WM_CAPTURECHANGED:
      // Another window took the pointer: the press ends without a click.
      if (reinterpret_cast<HWND>(lParam) != hWndPaint_ && pEventClick_)
        SendEvent(std::exchange(pEventClick_, nullptr), EventType::ButtonUp, {-1, -1});
      break;
  }
}

// Leave goes to the old control before enter goes to the new one. Either may be null.
void CWindowManagerUI::SetHover(CControlUI* control, POINT pt) {
  if (control == pEventHover_) return;
  CControlUI* previous = std::exchange(pEventHover_, control);
  SendEvent(previous, EventType::MouseLeave, pt);
  SendEvent(control, EventType::MouseEnter, pt);
}

// The old focus is dropped before the new control is checked. Passing null, or a control that
// fails the checks, therefore only clears the focus. KillFocus and its notification come before
// SetFocus and its notification.
void CWindowManagerUI::SetFocus(CControlUI* control) {
  if (control == pFocus_) return;
  if (CControlUI* previous = std::exchange(pFocus_, nullptr)) {
    SendEvent(previous, EventType::KillFocus, ptLastMousePos_);
    SendNotify(previous, L"killfocus");
  }
  // Focus is taken only by a visible, enabled control of this manager.
  if (!control || control->GetManager() != this || !control->IsVisible() || !control->IsEnabled()) return;
  pFocus_ = control;
  SendEvent(control, EventType::SetFocus, ptLastMousePos_);
  SendNotify(control, L"setfocus");
}

// Lays out only when an update is flagged. windowinit is sent once, at the first call that finds
// no update pending after the layout step.
void CWindowManagerUI::EnsureLayout() {
  if (!pRoot_ || !hWndPaint_) return;
  if (bUpdateNeeded_) {
    RECT client;
    GetClientRect(hWndPaint_, &client);
    UpdateLayout(client);
  }
  if (bFirstLayout_ && !bUpdateNeeded_) {
    bFirstLayout_ = false;
    SendNotify(pRoot_.get(), L"windowinit");
  }
}

// Double-buffered paint of the update rectangle clipped to the client area. With a client of 800
// by 600 and an update rectangle of 700,500 to 900,700, the area is 700,500 to 800,600: a 100 by
// 100 block is redrawn and copied to the window.
void CWindowManagerUI::PaintWindow() {
  EnsureLayout();
  if (window_.layered || !pRoot_) {
    // A layered window shows its picture through the refresh timer only. Validating instead of
    // BeginPaint keeps the platform from making a client-sized window picture nobody sees.
    ValidateRect(hWndPaint_, nullptr);
    ArmLayeredTimer();
    return;
  }
  PAINTSTRUCT ps;
  const HDC hdc = BeginPaint(hWndPaint_, &ps);
  RECT client;
  GetClientRect(hWndPaint_, &client);
  if (offscreen_.width() != Width(client) || offscreen_.height() != Height(client))
    offscreen_ = DibCanvas(Width(client), Height(client));
  const RECT area = RectIntersection(ps.rcPaint, client);
  // With no valid canvas or an empty area nothing is drawn, but EndPaint still validates the
  // update region.
  if (offscreen_.valid() && !RectIsEmpty(area)) {
    // Cleared first, so the tree draws onto blank pixels rather than the previous frame.
    offscreen_.Clear(area);
    PaintTree(offscreen_.dc(), area);
    OutlineDirty(offscreen_.dc(), area);
    BitBlt(hdc, area.left, area.top, Width(area), Height(area), offscreen_.dc(), area.left, area.top, SRCCOPY);
  }
  EndPaint(hWndPaint_, &ps);
}

void CWindowManagerUI::OutlineDirty(HDC hDC, const RECT& area) {
  // Outlines each repainted area, so the extent of every redraw can be seen.
  if (window_.showDirty) RenderEngine::DrawOutline(hDC, area, kDirtyOutlineColor);
}

void CWindowManagerUI::PaintTree(HDC hDC, const RECT& area) {
  // Clipped to the area: text is otherwise clipped only to its control and would be drawn a
  // second time over the kept pixels around the area.
  const int saved = SaveDC(hDC);
  IntersectClipRect(hDC, area.left, area.top, area.right, area.bottom);
  pRoot_->DoPaint(hDC, area);
  RestoreDC(hDC, saved);
}

// Maps a control's own timer id to a fresh window timer id. Setting the same control and id again
// first removes the old timer, so it is replaced.
bool CWindowManagerUI::SetTimer(CControlUI* control, UINT id, UINT elapseMs) {
  if (!control || !hWndPaint_) return false;
  KillTimer(control, id);
  UINT_PTR windowId = nextTimerId_++;
  // If the counter reaches the layered refresh timer's id, that value is skipped and the next one
  // is used.
  if (windowId == kLayeredUpdateTimerId) windowId = nextTimerId_++;
  // On failure no entry is kept, though the counter has still advanced.
  if (!::SetTimer(hWndPaint_, windowId, elapseMs, nullptr)) return false;
  timers_.push_back({control, id, windowId});
  return true;
}

bool CWindowManagerUI::KillTimer(CControlUI* control, UINT id) {
  const auto timer = std::find_if(timers_.begin(), timers_.end(), [control, id](const ControlTimer& t) {
    return t.control == control && t.localId == id;
  });
  if (timer == timers_.end()) return false;
  // Without a window the entry is still removed; there is then no native timer to stop.
  if (hWndPaint_) ::KillTimer(hWndPaint_, timer->windowId);
  timers_.erase(timer);
  return true;
}

// Stops and removes every timer of the control.
void CWindowManagerUI::KillTimer(CControlUI* control) {
  std::erase_if(timers_, [this, control](const ControlTimer& t) {
    if (t.control != control) return false;
    if (hWndPaint_) ::KillTimer(hWndPaint_, t.windowId);
    return true;
  });
}

// Entries are unique by child window; adding a known window again keeps its first control. The
// control is invalidated and true is answered in both cases.
bool CWindowManagerUI::AddNativeWindow(CControlUI* control, HWND hChildWnd) {
  if (!control || !hChildWnd) return false;
  if (std::none_of(nativeWindows_.begin(), nativeWindows_.end(),
                   [hChildWnd](const NativeWindow& native) { return native.hwnd == hChildWnd; }))
    nativeWindows_.push_back({control, hChildWnd});
  control->Invalidate();
  return true;
}

bool CWindowManagerUI::RemoveNativeWindow(HWND hChildWnd) {
  // Answers true when at least one entry was removed.
  return std::erase_if(nativeWindows_, [hChildWnd](const NativeWindow& native) { return native.hwnd == hChildWnd; }) >
         0;
}

bool CWindowManagerUI::AddTranslateAccelerator(ITranslateAccelerator* translator) {
  // Refuses null and translators already present.
  if (!translator || std::find(translators_.begin(), translators_.end(), translator) != translators_.end())
    return false;
  translators_.push_back(translator);
  return true;
}

bool CWindowManagerUI::RemoveTranslateAccelerator(ITranslateAccelerator* translator) {
  return std::erase(translators_, translator) > 0;
}

// Translators get a copy they may change; filters then get the original. The first one that claims
// the message ends the search. Both lists are copied, so a handler may add or remove entries while
// it runs.
bool CWindowManagerUI::PreMessageHandler(const MSG& msg) {
  MSG copy = msg;
  const auto translators = translators_;
  for (ITranslateAccelerator* translator : translators)
    if (translator->TranslateAccelerator(&copy) == S_OK) return true;
  const auto filters = messageFilters_;
  for (IMessageFilterUI* filter : filters) {
    bool handled = false;
    filter->MessageHandler(msg.message, msg.wParam, msg.lParam, handled);
    if (handled) return true;
  }
  return false;
}

// A top-level window's message is offered only to the manager that paints that window. A child
// window's message goes, in registry order, to every manager whose window contains the child,
// until one handles it.
bool CWindowManagerUI::TranslateMessage(const MSG* pMsg) {
  if (!pMsg || !pMsg->hwnd) return false;
  const bool child = (GetWindowLongW(pMsg->hwnd, GWL_STYLE) & static_cast<LONG>(WS_CHILD)) != 0;
  for (CWindowManagerUI* manager : ManagerRegistry::OfThisThread()) {
    const HWND window = manager->GetPaintWindow();
    if (child ? !IsChild(window, pMsg->hwnd) : window != pMsg->hwnd) continue;
    if (manager->PreMessageHandler(*pMsg)) return true;
    if (!child) return false;
  }
  return false;
}

void CWindowManagerUI::DispatchLoopMessage(const MSG& msg) {
  // The managers' pre-translation comes before key translation and dispatch; a claimed message is
  // not dispatched.
  if (TranslateMessage(&msg)) return;
  ::TranslateMessage(&msg);
  // Marks the message so the target window's MessageHandler does not offer it to the filters
  // again.
  t_preTranslated = &msg;
  DispatchMessageW(&msg);
  t_preTranslated = nullptr;
}

int CWindowManagerUI::MessageLoop() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchLoopMessage(msg);
  return static_cast<int>(msg.wParam);
}

}  // namespace SkinUI
