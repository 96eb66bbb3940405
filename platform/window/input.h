// Pointer and keyboard state.
#pragma once

#include "platform/types.h"

BOOL GetCursorPos(LPPOINT point);  // screen coordinates; FALSE without a display
HWND SetCapture(HWND hwnd);        // mouse messages of the thread go to hwnd until released
BOOL ReleaseCapture();
HWND GetCapture();
SHORT GetKeyState(int virtualKey);  // high bit set while the key is down (as this thread saw it)
UINT GetDoubleClickTime();

inline constexpr DWORD TME_HOVER = 0x00000001;
inline constexpr DWORD TME_LEAVE = 0x00000002;
inline constexpr DWORD TME_CANCEL = 0x80000000;
inline constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;
struct TRACKMOUSEEVENT {
  DWORD cbSize = sizeof(TRACKMOUSEEVENT);
  DWORD dwFlags = 0;
  HWND hwndTrack = nullptr;
  DWORD dwHoverTime = HOVER_DEFAULT;
};
// WM_MOUSELEAVE when the pointer leaves the window (once per request). TME_HOVER is accepted,
// but WM_MOUSEHOVER is not generated.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* track);
