// Monitors: this layer knows one, the X screen of the display.
#pragma once

#include "platform/types.h"

inline constexpr DWORD MONITOR_DEFAULTTONULL = 0;
inline constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
inline constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
inline constexpr DWORD MONITORINFOF_PRIMARY = 1;

struct MONITORINFO {
  DWORD cbSize = sizeof(MONITORINFO);
  RECT rcMonitor;
  RECT rcWork;  // _NET_WORKAREA when a window manager publishes it, else the whole screen
  DWORD dwFlags = 0;
};

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);  // null without a display
HMONITOR MonitorFromPoint(POINT point, DWORD flags);
BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info);
