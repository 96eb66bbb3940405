/*
 * Wraps a native window in an object. The class is registered on demand and the window is created
 * with the object as its creation parameter. WindowProc binds the handle to the object through the
 * window's user data, sends messages to HandleMessage and unbinds at WM_NCDESTROY before
 * OnFinalMessage. HandleMessage by default passes messages to the previous procedure, which is the
 * default procedure unless Subclass replaced an existing one. ShowModal runs a nested loop through
 * the manager's DispatchLoopMessage.
 */
#include "ui/core/window_wnd.h"

#include "platform/last_error.h"
#include "platform/window/monitor.h"
#include "ui/core/window_manager.h"
#include "ui/geometry.h"

namespace SkinUI {

LPCWSTR CWindowWnd::GetSuperClassName() const { return nullptr; }
// Double-click style is what makes the platform send WM_LBUTTONDBLCLK.
UINT CWindowWnd::GetClassStyle() const { return CS_DBLCLKS; }

bool CWindowWnd::RegisterWindowClass() {
  WNDCLASSEXW wc{};
  wc.style = GetClassStyle();
  wc.lpfnWndProc = &CWindowWnd::WindowProc;
  wc.hInstance = CWindowManagerUI::GetInstance();
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = GetWindowClassName();
  // An already registered class counts as success, so every Create can call this.
  return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND CWindowWnd::Create(HWND hwndParent, LPCWSTR pstrName, DWORD dwStyle, DWORD dwExStyle, int x, int y, int cx, int cy,
                        HMENU hMenu) {
  if (!RegisterWindowClass()) return nullptr;
  hWnd_ = CreateWindowExW(dwExStyle, GetWindowClassName(), pstrName, dwStyle, x, y, cx, cy, hwndParent, hMenu,
                          CWindowManagerUI::GetInstance(), this);
  return hWnd_;
}

HWND CWindowWnd::Create(HWND hwndParent, LPCWSTR pstrName, DWORD dwStyle, DWORD dwExStyle, const RECT& rc,
                        HMENU hMenu) {
  return Create(hwndParent, pstrName, dwStyle, dwExStyle, rc.left, rc.top, Width(rc), Height(rc), hMenu);
}

// User data is set before the procedure is swapped, so the first message routed to WindowProc
// finds the object.
HWND CWindowWnd::Subclass(HWND hWnd) {
  if (!IsWindow(hWnd)) return nullptr;
  hWnd_ = hWnd;
  SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  OldWndProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWindowWnd::WindowProc)));
  // A null previous procedure falls back to the default one.
  if (!OldWndProc_) OldWndProc_ = DefWindowProcW;
  bSubclassed_ = true;
  return hWnd_;
}

void CWindowWnd::Unsubclass() {
  if (!bSubclassed_) return;
  // The old procedure is put back only while the window still exists.
  if (IsWindow(hWnd_)) SetWindowLongPtrW(hWnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OldWndProc_));
  OldWndProc_ = DefWindowProcW;
  bSubclassed_ = false;
}

void CWindowWnd::ShowWindow(bool bShow, bool bTakeFocus) {
  if (!IsWindow(hWnd_)) return;
  ::ShowWindow(hWnd_, bShow ? (bTakeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

UINT CWindowWnd::ShowModal() {
  const HWND owner = GetWindow(hWnd_, GW_OWNER);
  ::ShowWindow(hWnd_, SW_SHOWNORMAL);
  // The owner is re-enabled on the window's own WM_CLOSE, before the window is gone, and again
  // after the loop; enabling twice is harmless.
  if (owner) EnableWindow(owner, FALSE);
  const auto giveBackOwner = [owner] {
    if (!owner) return;
    EnableWindow(owner, TRUE);
    SetFocus(owner);
  };
  UINT result = 0;
  bool quit = false;
  MSG msg;
  while (IsWindow(hWnd_)) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    // 0 means WM_QUIT and -1 an error; only a quit is posted again.
    if (got <= 0) {
      quit = got == 0;
      break;
    }
    if (msg.hwnd == hWnd_ && msg.message == WM_CLOSE) {
      result = static_cast<UINT>(msg.wParam);
      giveBackOwner();
    }
    // Dispatched through the manager, so accelerators and message filters still apply.
    CWindowManagerUI::DispatchLoopMessage(msg);
  }
  giveBackOwner();
  if (quit) PostQuitMessage(static_cast<int>(msg.wParam));  // for the outer loop
  return result;
}

void CWindowWnd::Close(UINT nRet) {
  if (IsWindow(hWnd_)) PostMessageW(hWnd_, WM_CLOSE, nRet, 0);
}

void CWindowWnd::CenterWindow() {
  RECT rcDlg;
  GetWindowRect(hWnd_, &rcDlg);
  MONITORINFO monitor;
  GetMonitorInfoW(MonitorFromWindow(hWnd_, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT area = monitor.rcWork;
  const HWND owner = GetWindow(hWnd_, GW_OWNER);
  RECT center = area;
  if (owner && !IsIconic(owner)) GetWindowRect(owner, &center);

  const LONG width = Width(rcDlg), height = Height(rcDlg);
  LONG left = (center.left + center.right) / 2 - width / 2;
  LONG top = (center.top + center.bottom) / 2 - height / 2;
  // Kept inside the work area; a window larger than it starts at its left or top edge.
  if (left + width > area.right) left = area.right - width;
  if (left < area.left) left = area.left;
  if (top + height > area.bottom) top = area.bottom - height;
  if (top < area.top) top = area.top;
  // The -1 sizes are ignored because of SWP_NOSIZE.
  SetWindowPos(hWnd_, nullptr, left, top, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CWindowWnd::SendMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return SendMessageW(hWnd_, uMsg, wParam, lParam);
}

LRESULT CWindowWnd::PostMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return PostMessageW(hWnd_, uMsg, wParam, lParam);
}

LRESULT CWindowWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcW(OldWndProc_, hWnd_, uMsg, wParam, lParam);
}

void CWindowWnd::OnFinalMessage(HWND) {}

// Messages that come before WM_NCCREATE find no object and go to the default procedure.
LRESULT CWindowWnd::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  CWindowWnd* self = nullptr;
  if (uMsg == WM_NCCREATE) {
    self = static_cast<CWindowWnd*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->hWnd_ = hWnd;
    SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  } else {
    self = reinterpret_cast<CWindowWnd*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    if (uMsg == WM_NCDESTROY && self) {
      // HandleMessage never sees WM_NCDESTROY. The previous procedure runs first. Then the binding
      // is cleared so no later message reaches the object, and OnFinalMessage comes last.
      const LRESULT result = CallWindowProcW(self->OldWndProc_, hWnd, uMsg, wParam, lParam);
      SetWindowLongPtrW(hWnd, GWLP_USERDATA, 0);
      if (self->bSubclassed_) self->Unsubclass();
      self->hWnd_ = nullptr;
      self->OnFinalMessage(hWnd);
      return result;
    }
  }
  return self ? self->HandleMessage(uMsg, wParam, lParam) : DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

}  // namespace SkinUI
