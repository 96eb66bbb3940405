/*
 * Provides the child window that hosts a windowed embedded object. The owning CActiveXUI is passed
 * as the creation parameter, stored in GWLP_USERDATA at WM_NCCREATE and read back for every later
 * message. WM_CREATE registers the window with the manager and, in layered windows, starts the
 * refresh timer. Each tick asks the owner's TakeRefreshDue before marking the area dirty again.
 * WM_PRINT draws the object and the caret line, and WM_DESTROY undoes the registration and tells
 * the owner.
 */
#include "ui/control/activex_window.h"

#include <mutex>

#include "platform/gdi/gdi.h"
#include "platform/window/caret.h"
#include "platform/window/paint.h"
#include "platform/window/window.h"
#include "ui/control/activex.h"
#include "ui/core/window_manager.h"

namespace SkinUI {

namespace {

// Null before WM_NCCREATE stores the owner and after WM_DESTROY clears it.
CActiveXUI* OwnerOf(HWND hwnd) { return reinterpret_cast<CActiveXUI*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

// The thread's caret in the client coordinates of `window`, if it has one.
bool CaretIn(HWND window, RECT& caret) {
  HWND caretWindow = nullptr;
  if (!platform::GetThreadCaret(&caretWindow, &caret)) return false;
  // A caret owned by another window is mapped through screen coordinates. Only its top-left corner
  // is converted, and OffsetRect keeps its size.
  if (caretWindow != window) {
    POINT corner{caret.left, caret.top};
    ClientToScreen(caretWindow, &corner);
    ScreenToClient(window, &corner);
    OffsetRect(&caret, corner.x - caret.left, corner.y - caret.top);
  }
  return true;
}

}  // namespace

HWND CActiveXWnd::Create(CActiveXUI* owner, HWND parent, const RECT& rc) {
  // The window class is registered only once per process, even when several controls or threads
  // create hosts.
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSEXW wc;
    wc.lpfnWndProc = WindowProc;
    wc.lpszClassName = kActiveXWindowClass;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    RegisterClassExW(&wc);
  });
  return CreateWindowExW(0, kActiveXWindowClass, kActiveXWindowTitle,
                         WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rc.left, rc.top,
                         std::max<LONG>(1, rc.right - rc.left), std::max<LONG>(1, rc.bottom - rc.top), parent, nullptr,
                         nullptr, owner);
}

LRESULT CActiveXWnd::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CActiveXUI* owner = OwnerOf(hwnd);
  switch (message) {
    case WM_NCCREATE: {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      break;
    }
    case WM_CREATE:
      if (owner && owner->GetManager()) {
        owner->GetManager()->AddNativeWindow(owner, hwnd);
        // Only layered windows need the timer, because their picture is captured rather than
        // painted by the child.
        if (owner->GetManager()->IsLayered()) SetTimer(hwnd, kActiveXRefreshTimerId, kActiveXRefreshPeriodMs, nullptr);
      }
      return 0;
    case WM_TIMER:
      // Marks the area dirty again, so the layered picture follows the object's.
      if (wParam == kActiveXRefreshTimerId && owner && owner->GetManager() && owner->TakeRefreshDue())
        owner->GetManager()->AddNativeWindow(owner, hwnd);
      return 0;
    case WM_PRINT: {
      if (!owner) return 0;
      HDC hdc = reinterpret_cast<HDC>(wParam);
      RECT client{};
      GetClientRect(hwnd, &client);
      owner->DrawObject(hdc, client);
      // The caret of a text field under the object would not show in the layered picture otherwise.
      RECT caret{};
      const RECT& rc = owner->GetPos();
      // The caret is taken in the paint window's coordinates and drawn only when its top-left lies
      // inside the control. For example, a control at (100,50) with a caret at (130,60)-(131,76)
      // gets the line (30,10)-(31,26) in host coordinates.
      if (owner->GetManager() && CaretIn(owner->GetManager()->GetPaintWindow(), caret) &&
          PtInRect(&rc, POINT{caret.left, caret.top})) {
        const RECT line{caret.left - rc.left, caret.top - rc.top, caret.left - rc.left + 1, caret.bottom - rc.top};
        HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
        FillRect(hdc, &line, black);
        DeleteObject(black);
      }
      return 0;
    }
    // Validating without drawing stops repeated WM_PAINT. The picture reaches the window through
    // WM_PRINT.
    case WM_PAINT: ValidateRect(hwnd, nullptr); return 0;
    // Returning here keeps DefWindowProc from passing the wheel on to the parent.
    case WM_MOUSEWHEEL: return 0;
    case WM_DESTROY:
      KillTimer(hwnd, kActiveXRefreshTimerId);
      if (owner) {
        if (owner->GetManager()) owner->GetManager()->RemoveNativeWindow(hwnd);
        owner->OnHostWindowDestroyed();
      }
      // Clearing the pointer makes any later message find no owner.
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      return 0;
    default: break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace SkinUI
