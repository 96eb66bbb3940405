// Native windows on X11 under their Windows names.
//
// INDEX of the window layer (platform/window, platform/gdi, platform/x11). Include the header
// named for what you need; this one includes the window parts.
//   messages.h       WM_* numbers, MSG, CREATESTRUCTW, MINMAXINFO, NCCALCSIZE_PARAMS, WINDOWPOS,
//                    HT*, SC_*, SIZE_*, WA_*, MK_*, PRF_*, PM_*, MAKELPARAM, GET_X/Y_LPARAM
//   styles.h         WS_*, WS_EX_*, CS_*, SW_*, SWP_*, HWND_TOP..., GW_*, GA_*, GWL_*/GWLP_*, CW_USEDEFAULT
//   virtual_keys.h   VK_* codes
//   message_queue.h  GetMessageW, PeekMessageW, TranslateMessage, DispatchMessageW, PostMessageW,
//                    PostThreadMessageW, SendMessageW, PostQuitMessage, WaitMessage, SetTimer,
//                    KillTimer, GetTickCount, GetCurrentThreadId, GetMessageTime
//   window_class.h   WNDCLASSEXW, RegisterClassExW, UnregisterClassW, GetClassInfoExW,
//                    LoadCursorW(IDC_ARROW), SetCursor
//   window.h         (this file) CreateWindowExW, DestroyWindow, DefWindowProcW, CallWindowProcW,
//                    Get/SetWindowLongW, Get/SetWindowLongPtrW, IsWindow, IsWindowVisible, IsIconic,
//                    IsZoomed, IsWindowEnabled, EnableWindow, GetParent, GetWindow, GetAncestor,
//                    IsChild, ShowWindow, SetWindowPos, MoveWindow, GetWindowRect, GetClientRect,
//                    ClientToScreen, ScreenToClient, GetDesktopWindow, SetWindowTextW,
//                    GetWindowTextW, GetWindowTextLengthW, FindWindowExW, GetWindowThreadProcessId,
//                    SetFocus, GetFocus, GetActiveWindow, SetActiveWindow, SetForegroundWindow,
//                    BringWindowToTop
//   input.h          GetCursorPos, SetCapture, ReleaseCapture, GetCapture, GetKeyState,
//                    TrackMouseEvent, GetDoubleClickTime
//   monitor.h        MonitorFromWindow, MonitorFromPoint, GetMonitorInfoW, MONITORINFO
//   paint.h          BeginPaint, EndPaint, InvalidateRect, ValidateRect, UpdateWindow, GetUpdateRect,
//                    GetDC, GetWindowDC, ReleaseDC, SetWindowRgn, PAINTSTRUCT
//   layered.h        UpdateLayeredWindow, SetLayeredWindowAttributes, ULW_*
//   message_box.h    MessageBoxW, MB_*, ID*
//   platform/gdi/gdi.h  COLORREF, RGB, Get[RGB]Value; CreateCompatibleDC, DeleteDC, SelectObject,
//                    GetCurrentObject, SaveDC, RestoreDC, Set/GetTextColor, SetBkColor, SetBkMode,
//                    SetStretchBltMode; BITMAPINFO, CreateDIBSection, CreateCompatibleBitmap,
//                    GetObjectW, DeleteObject; BitBlt, StretchBlt, AlphaBlend (BLENDFUNCTION);
//                    CreateSolidBrush, FillRect; LOGFONTW, CreateFontIndirectW, DrawTextW (DT_*),
//                    GetTextExtentPoint32W, GetTextMetricsW; CreateRectRgn(Indirect),
//                    CreateRoundRectRgn, CombineRgn, GetRgnBox, PtInRegion, SelectClipRgn,
//                    IntersectClipRect, GetClipBox; SetRect, SetRectEmpty, IsRectEmpty, IntersectRect,
//                    UnionRect, OffsetRect, InflateRect, PtInRect, EqualRect
//
// How it maps to X11 (one display connection per UI thread, opened by its first window):
// - HWND is the X window id, so a handle found by FindWindowExW (another client's window) works
//   with the query calls (IsWindow, GetWindowRect, GetClientRect, IsWindowVisible) and as an owner.
// - Each window belongs to the thread that created it. Calls that change a window (ShowWindow,
//   SetWindowPos, EnableWindow, SetWindowTextW, ...) made on another thread run on the owner
//   thread, like a sent message. DestroyWindow works only on the owner thread, as on Windows.
// - No display (DISPLAY unset or unreachable): CreateWindowExW returns null (ERROR_INVALID_HANDLE
//   ... see GetLastError); queues, timers and memory drawing work without X.
// - A lost X server ends the owning thread's loop as if PostQuitMessage(1) had been called, after
//   the debug line "X display connection lost".
//
// What differs from Windows, and why:
// - There is no non-client frame: the client area is the whole window (WM_NCCALCSIZE is still
//   delivered and WM_NCPAINT is sent, so handlers run, but the answer does not shrink the client).
//   A window with WS_CAPTION asks the window manager for decorations; without it, for none.
// - Every top-level window uses the 32-bit ARGB visual when the server has one, so
//   WS_EX_LAYERED may be added after creation (X cannot change a window's visual). Non-layered
//   windows are drawn opaque.
// - A layered window keeps its last picture (in the shared-memory image); exposure is repaired
//   from it. Non-layered windows keep their client picture: exposure is repaired from it without
//   WM_PAINT.
//   WM_PAINT comes when the program invalidates and when a window is first shown.
// - Without a compositing manager X ignores alpha: UpdateLayeredWindow shapes the window from the
//   picture's alpha (alpha 0 is cut out and click-through); semi-transparent edges show as over black.
// - Child windows of a layered window are never drawn on screen (as on Windows); they still get
//   mouse input. Their pictures reach the screen only through the parent's layered picture.
// - Minimising without a window manager unmaps the window. Maximising sizes to the work area.
// - Focus is per thread (SetFocus/GetFocus); the X input focus follows the active top-level window.
//   Without a window manager X focus may stay with the window under the pointer.
// - Only the arrow cursor exists; icons and menus are accepted and ignored.
// - DispatchMessageW validates a window whose procedure answered WM_PAINT without painting, so
//   a forgotten BeginPaint cannot make WM_PAINT come forever.
// - WM_CHAR comes from the key's X symbol (ASCII, Latin-1 and Unicode symbols; no input method).
// - Another client's window (a handle from FindWindowExW) answers the query calls (IsIconic from
//   its WM_STATE) and can be an owner, but SendMessageW/PostMessageW to it fail and EnableWindow
//   has no effect on it. SetForegroundWindow on it asks the window manager to activate it
//   (_NET_ACTIVE_WINDOW, as a task bar does) or, without one, raises it and gives it the focus.
// - WM_NCLBUTTONDOWN with HTCAPTION (from a press the window procedure hit-tests as caption)
//   starts a move, and with HTLEFT ... HTBOTTOMRIGHT a resize from that border: through the window
//   manager (_NET_WM_MOVERESIZE) when there is one, otherwise the window follows the pointer
//   (within its WM_GETMINMAXINFO limits) until the button is released.
// - A window manager enforces size limits it was given beforehand (WM_NORMAL_HINTS) instead of
//   asking: WM_GETMINMAXINFO is sent once more right after WM_CREATE (where a window sets its
//   limits up) and when a border drag starts, and its answer becomes those hints.
// - WS_EX_NOACTIVATE: WM_HINTS input false and _NET_WM_USER_TIME 0, so a window manager gives the
//   window no keyboard focus on clicks or when mapped; activating it never asks for X focus.
// - SetLayeredWindowAttributes (LWA_ALPHA) sets _NET_WM_WINDOW_OPACITY; a layered window that has
//   not been given a picture by UpdateLayeredWindow then shows what it paints. Without a
//   compositing manager the opacity scales the window's picture instead (as if over black).
// - SetWindowRgn and a layered window's alpha shape the window together (XShape).
// - One monitor: the X screen; its work area is _NET_WORKAREA when a window manager publishes it.
#pragma once

#include "platform/types.h"
#include "platform/window/message_queue.h"
#include "platform/window/messages.h"
#include "platform/window/styles.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window_class.h"

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
BOOL DestroyWindow(HWND hwnd);
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

LONG GetWindowLongW(HWND hwnd, int index);
LONG SetWindowLongW(HWND hwnd, int index, LONG value);
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);

BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);  // returns TRUE when it was disabled before
HWND GetParent(HWND hwnd);                  // the parent of a child, the owner of a popup
HWND GetWindow(HWND hwnd, UINT cmd);        // GW_OWNER, GW_CHILD
HWND GetAncestor(HWND hwnd, UINT flags);    // GA_PARENT, GA_ROOT
BOOL IsChild(HWND parent, HWND hwnd);
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId);

BOOL ShowWindow(HWND hwnd, int cmdShow);  // returns whether it was visible before
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL GetWindowRect(HWND hwnd, LPRECT rect);  // screen coordinates
BOOL GetClientRect(HWND hwnd, LPRECT rect);  // (0, 0, width, height)
BOOL ClientToScreen(HWND hwnd, LPPOINT point);
BOOL ScreenToClient(HWND hwnd, LPPOINT point);
HWND GetDesktopWindow();  // the X root window; its client rectangle is the screen

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);  // sends WM_SETTEXT
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size);
int GetWindowTextLengthW(HWND hwnd);

// Top-level windows of any client, by class (WM_CLASS; null for any) and title (_NET_WM_NAME or
// WM_NAME; null for any). Only a null parent is supported; childAfter continues a search.
HWND FindWindowExW(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName);

// Keyboard focus and activation, per thread.
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND GetActiveWindow();
HWND SetActiveWindow(HWND hwnd);
BOOL SetForegroundWindow(HWND hwnd);
BOOL BringWindowToTop(HWND hwnd);
