// CWindowWnd: the native window wrapper of a skinned window.
//
// Registers the window class on first use, creates the native window with the object as its
// creation parameter and routes the window's messages to HandleMessage (the window procedure
// binds handle and object at WM_NCCREATE and calls OnFinalMessage after WM_NCDESTROY). The object
// outlives its native window; deleting it is its owner's business. Belongs to the thread that
// called Create; Close, SendMessage and PostMessage may be called from any thread.
#pragma once

#include "platform/types.h"
#include "platform/window/window.h"

namespace SkinUI {

class CWindowWnd {
 public:
  CWindowWnd() = default;
  CWindowWnd(const CWindowWnd&) = delete;
  CWindowWnd& operator=(const CWindowWnd&) = delete;

  HWND GetHWND() const { return hWnd_; }
  operator HWND() const { return hWnd_; }

  bool RegisterWindowClass();
  // Registers the class if needed and creates the native window. Answers the handle, or null.
  HWND Create(HWND hwndParent, LPCWSTR pstrName, DWORD dwStyle, DWORD dwExStyle, int x = CW_USEDEFAULT,
              int y = CW_USEDEFAULT, int cx = CW_USEDEFAULT, int cy = CW_USEDEFAULT, HMENU hMenu = nullptr);
  HWND Create(HWND hwndParent, LPCWSTR pstrName, DWORD dwStyle, DWORD dwExStyle, const RECT& rc, HMENU hMenu = nullptr);
  // Routes an existing window's messages through this object (its procedure is kept as previous).
  HWND Subclass(HWND hWnd);
  void Unsubclass();

  // Shows normally, or without activation when bTakeFocus is false, or hides.
  void ShowWindow(bool bShow = true, bool bTakeFocus = true);
  // Inside a derived window, ShowWindow(hwnd, SW_...) would convert the handle to bool and reach
  // the member above; the platform function is meant there: write ::ShowWindow.
  void ShowWindow(HWND, int) = delete;
  // Shows the window with its owner disabled and serves messages until the window is gone;
  // answers the first parameter of the window's own WM_CLOSE (0 if none came through the loop).
  UINT ShowModal();
  // Posts WM_CLOSE with the result code, if the window exists.
  void Close(UINT nRet = 1);
  // Centres on the owner (when it has one that is not minimised), else on the work area, kept
  // inside the work area; size, stacking and activation stay.
  void CenterWindow();

  LRESULT SendMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
  LRESULT PostMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);

  // Virtual operations, in the order of the window base's table.
  virtual LPCWSTR GetWindowClassName() const = 0;
  virtual LPCWSTR GetSuperClassName() const;  // null: the class is registered, not derived
  virtual UINT GetClassStyle() const;
  virtual LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
  virtual void OnFinalMessage(HWND hWnd);
  virtual ~CWindowWnd() = default;

 protected:
  static LRESULT WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

  HWND hWnd_ = nullptr;
  WNDPROC OldWndProc_ = DefWindowProcW;
  bool bSubclassed_ = false;
};

}  // namespace SkinUI
