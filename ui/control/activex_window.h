// CActiveXWnd: the host window ("ActiveXWnd", title "UIActiveX") of a windowed object of a
// CActiveXUI. It registers with the manager as a native child window, refreshes a layered
// window's picture of it every 50 ms, draws the object (and the thread's caret) on WM_PRINT,
// only validates on WM_PAINT and swallows the mouse wheel. Owner thread only.
#pragma once

#include "platform/types.h"

namespace SkinUI {

class CActiveXUI;

class CActiveXWnd {
 public:
  // A new host window for `owner` inside `parent` at `rc`; null when it cannot be made.
  static HWND Create(CActiveXUI* owner, HWND parent, const RECT& rc);

 private:
  static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
};

}  // namespace SkinUI
