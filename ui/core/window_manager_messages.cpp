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

POINT PointOf(LPARAM lParam) { return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

// The message the thread's loop is dispatching after its pre-translation offered it to the
// window's message filters; they do not see it a second time.
thread_local const MSG* t_preTranslated = nullptr;

}  // namespace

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

bool CWindowManagerUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  if (!m_hWndPaint) return false;
  const MSG* pre = std::exchange(t_preTranslated, nullptr);
  const bool filtered = pre && pre->hwnd == m_hWndPaint && pre->message == uMsg && pre->wParam == wParam &&
                        pre->lParam == lParam;
  if (!filtered) {
    const auto filters = m_messageFilters;  // a filter may remove itself
    for (IMessageFilterUI* filter : filters) {
      bool handled = false;
      const LRESULT result = filter->MessageHandler(uMsg, wParam, lParam, handled);
      if (handled) {
        lRes = result;
        return true;
      }
    }
  }

  switch (uMsg) {
    case WM_APP_NOTIFY:
      DeliverQueuedNotifications();
      lRes = 0;
      return true;
    case WM_ERASEBKGND:
      lRes = 1;
      return true;
    case WM_PAINT:
      PaintWindow();
      lRes = 0;
      return true;
    case WM_PRINTCLIENT: {
      if (!m_pRoot) return false;
      EnsureLayout();
      RECT client;
      GetClientRect(m_hWndPaint, &client);
      m_pRoot->DoPaint(reinterpret_cast<HDC>(wParam), client);
      lRes = 0;
      return true;
    }
    case WM_SHOWWINDOW:
      if (wParam) ArmLayeredTimer();
      else ReleasePictures();  // a hidden window (the main one during the login) keeps no pictures
      return false;
    case WM_SIZE:
      if (m_pRoot) m_pRoot->NeedUpdate();
      if (m_window.layered) {
        RECT client;
        GetClientRect(m_hWndPaint, &client);
        Invalidate(client);
      }
      return false;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      if (m_window.minInfo.cx > 0) info->ptMinTrackSize.x = m_window.minInfo.cx;
      if (m_window.minInfo.cy > 0) info->ptMinTrackSize.y = m_window.minInfo.cy;
      if (m_window.maxInfo.cx > 0) info->ptMaxTrackSize.x = m_window.maxInfo.cx;
      if (m_window.maxInfo.cy > 0) info->ptMaxTrackSize.y = m_window.maxInfo.cy;
      return false;
    }
    case WM_TIMER: {
      if (wParam == kLayeredUpdateTimerId) {
        OnLayeredTimer();
        lRes = 0;
        return true;
      }
      const auto timer = std::find_if(m_timers.begin(), m_timers.end(),
                                      [wParam](const ControlTimer& t) { return t.windowId == wParam; });
      if (timer == m_timers.end()) return false;
      SendEvent(timer->control, EventType::Timer, m_ptLastMousePos, 0, timer->localId);
      lRes = 0;
      return true;
    }
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      OnMouseEvent(uMsg, wParam, lParam);
      return false;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
      if (!m_pFocus) return false;
      SendEvent(m_pFocus, uMsg == WM_KEYDOWN ? EventType::KeyDown : uMsg == WM_KEYUP ? EventType::KeyUp : EventType::Char,
                m_ptLastMousePos, wParam);
      return false;
    default:
      return false;
  }
}

void CWindowManagerUI::OnMouseEvent(UINT uMsg, WPARAM, LPARAM lParam) {
  switch (uMsg) {
    case WM_MOUSEMOVE: {
      const POINT pt = PointOf(lParam);
      m_ptLastMousePos = pt;
      TRACKMOUSEEVENT track;
      track.dwFlags = TME_LEAVE;
      track.hwndTrack = m_hWndPaint;
      TrackMouseEvent(&track);
      SetHover(FindControl(pt), pt);
      SendEvent(m_pEventClick ? m_pEventClick : m_pEventHover, EventType::MouseMove, pt);
      break;
    }
    case WM_MOUSELEAVE:
      if (!m_pEventClick) SetHover(nullptr, m_ptLastMousePos);
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const POINT pt = PointOf(lParam);
      m_ptLastMousePos = pt;
      CControlUI* control = FindControl(pt);
      if (!control || !control->IsEnabled()) break;
      m_pEventClick = control;
      SetCapture(m_hWndPaint);
      SendEvent(control, uMsg == WM_LBUTTONDOWN ? EventType::ButtonDown : EventType::DblClick, pt);
      break;
    }
    case WM_LBUTTONUP: {
      const POINT pt = PointOf(lParam);
      m_ptLastMousePos = pt;
      CControlUI* pressed = std::exchange(m_pEventClick, nullptr);
      if (!pressed) break;
      if (GetCapture() == m_hWndPaint) ReleaseCapture();
      SendEvent(pressed, EventType::ButtonUp, pt);  // may lead to the window closing
      break;
    }
    case WM_CAPTURECHANGED:
      // Another window took the pointer: the press ends without a click.
      if (reinterpret_cast<HWND>(lParam) != m_hWndPaint && m_pEventClick)
        SendEvent(std::exchange(m_pEventClick, nullptr), EventType::ButtonUp, {-1, -1});
      break;
  }
}

void CWindowManagerUI::SetHover(CControlUI* control, POINT pt) {
  if (control == m_pEventHover) return;
  CControlUI* previous = std::exchange(m_pEventHover, control);
  SendEvent(previous, EventType::MouseLeave, pt);
  SendEvent(control, EventType::MouseEnter, pt);
}

void CWindowManagerUI::SetFocus(CControlUI* control) {
  if (control == m_pFocus) return;
  if (CControlUI* previous = std::exchange(m_pFocus, nullptr)) {
    SendEvent(previous, EventType::KillFocus, m_ptLastMousePos);
    SendNotify(previous, L"killfocus");
  }
  if (!control || control->GetManager() != this || !control->IsVisible() || !control->IsEnabled()) return;
  m_pFocus = control;
  SendEvent(control, EventType::SetFocus, m_ptLastMousePos);
  SendNotify(control, L"setfocus");
}

void CWindowManagerUI::EnsureLayout() {
  if (!m_pRoot || !m_hWndPaint) return;
  if (m_bUpdateNeeded) {
    RECT client;
    GetClientRect(m_hWndPaint, &client);
    UpdateLayout(client);
  }
  if (m_bFirstLayout && !m_bUpdateNeeded) {
    m_bFirstLayout = false;
    SendNotify(m_pRoot.get(), L"windowinit");
  }
}

void CWindowManagerUI::PaintWindow() {
  EnsureLayout();
  if (m_window.layered || !m_pRoot) {
    // A layered window shows its picture through the refresh timer only. Validating instead of
    // BeginPaint keeps the platform from making a client-sized window picture nobody sees.
    ValidateRect(m_hWndPaint, nullptr);
    ArmLayeredTimer();
    return;
  }
  PAINTSTRUCT ps;
  const HDC hdc = BeginPaint(m_hWndPaint, &ps);
  RECT client;
  GetClientRect(m_hWndPaint, &client);
  if (m_offscreen.width() != Width(client) || m_offscreen.height() != Height(client))
    m_offscreen = DibCanvas(Width(client), Height(client));
  const RECT area = RectIntersection(ps.rcPaint, client);
  if (m_offscreen.valid() && !RectIsEmpty(area)) {
    m_offscreen.Clear(area);
    PaintTree(m_offscreen.dc(), area);
    OutlineDirty(m_offscreen.dc(), area);
    BitBlt(hdc, area.left, area.top, Width(area), Height(area), m_offscreen.dc(), area.left, area.top, SRCCOPY);
  }
  EndPaint(m_hWndPaint, &ps);
}

void CWindowManagerUI::OutlineDirty(HDC hDC, const RECT& area) {
  if (m_window.showDirty) RenderEngine::DrawOutline(hDC, area, kDirtyOutlineColor);
}

void CWindowManagerUI::PaintTree(HDC hDC, const RECT& area) {
  // Clipped to the area: text is otherwise clipped only to its control and would be drawn a
  // second time over the kept pixels around the area.
  const int saved = SaveDC(hDC);
  IntersectClipRect(hDC, area.left, area.top, area.right, area.bottom);
  m_pRoot->DoPaint(hDC, area);
  RestoreDC(hDC, saved);
}

bool CWindowManagerUI::SetTimer(CControlUI* control, UINT id, UINT elapseMs) {
  if (!control || !m_hWndPaint) return false;
  KillTimer(control, id);
  UINT_PTR windowId = m_nextTimerId++;
  if (windowId == kLayeredUpdateTimerId) windowId = m_nextTimerId++;
  if (!::SetTimer(m_hWndPaint, windowId, elapseMs, nullptr)) return false;
  m_timers.push_back({control, id, windowId});
  return true;
}

bool CWindowManagerUI::KillTimer(CControlUI* control, UINT id) {
  const auto timer = std::find_if(m_timers.begin(), m_timers.end(), [control, id](const ControlTimer& t) {
    return t.control == control && t.localId == id;
  });
  if (timer == m_timers.end()) return false;
  if (m_hWndPaint) ::KillTimer(m_hWndPaint, timer->windowId);
  m_timers.erase(timer);
  return true;
}

void CWindowManagerUI::KillTimer(CControlUI* control) {
  std::erase_if(m_timers, [this, control](const ControlTimer& t) {
    if (t.control != control) return false;
    if (m_hWndPaint) ::KillTimer(m_hWndPaint, t.windowId);
    return true;
  });
}

bool CWindowManagerUI::AddNativeWindow(CControlUI* control, HWND hChildWnd) {
  if (!control || !hChildWnd) return false;
  if (std::none_of(m_nativeWindows.begin(), m_nativeWindows.end(),
                   [hChildWnd](const NativeWindow& native) { return native.hwnd == hChildWnd; }))
    m_nativeWindows.push_back({control, hChildWnd});
  control->Invalidate();
  return true;
}

bool CWindowManagerUI::RemoveNativeWindow(HWND hChildWnd) {
  return std::erase_if(m_nativeWindows, [hChildWnd](const NativeWindow& native) { return native.hwnd == hChildWnd; }) >
         0;
}

bool CWindowManagerUI::AddTranslateAccelerator(ITranslateAccelerator* translator) {
  if (!translator || std::find(m_translators.begin(), m_translators.end(), translator) != m_translators.end())
    return false;
  m_translators.push_back(translator);
  return true;
}

bool CWindowManagerUI::RemoveTranslateAccelerator(ITranslateAccelerator* translator) {
  return std::erase(m_translators, translator) > 0;
}

bool CWindowManagerUI::PreMessageHandler(const MSG& msg) {
  MSG copy = msg;
  const auto translators = m_translators;
  for (ITranslateAccelerator* translator : translators)
    if (translator->TranslateAccelerator(&copy) == S_OK) return true;
  const auto filters = m_messageFilters;
  for (IMessageFilterUI* filter : filters) {
    bool handled = false;
    filter->MessageHandler(msg.message, msg.wParam, msg.lParam, handled);
    if (handled) return true;
  }
  return false;
}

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
  if (TranslateMessage(&msg)) return;
  ::TranslateMessage(&msg);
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
