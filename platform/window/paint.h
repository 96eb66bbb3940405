// Window painting: update regions, WM_PAINT and window device contexts.
//
// A window DC draws into the window's picture (a 32-bit Cairo surface of the client size); what
// is drawn reaches the screen at EndPaint/ReleaseDC. Children of a layered window are never shown.
// Call these on the window's thread, except InvalidateRect/ValidateRect which are safe anywhere.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/types.h"

struct PAINTSTRUCT {
  HDC hdc = nullptr;
  BOOL fErase = FALSE;
  RECT rcPaint;
  BOOL fRestore = FALSE;
  BOOL fIncUpdate = FALSE;
  BYTE rgbReserved[32] = {};
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint);  // clips to the update area and validates it
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);  // null rect: the whole client area
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL UpdateWindow(HWND hwnd);  // sends WM_PAINT now when something is invalid
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
HDC GetDC(HWND hwnd);  // null hwnd: a 1x1 picture that shows nothing (a reference DC)
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
// Shapes a top-level window (XShape); the region is taken over. Null removes the shape.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw);
