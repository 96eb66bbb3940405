// Layered windows: a top-level window with WS_EX_LAYERED shows a premultiplied 32-bit picture.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/types.h"

inline constexpr DWORD ULW_COLORKEY = 0x01;
inline constexpr DWORD ULW_ALPHA = 0x02;
inline constexpr DWORD ULW_OPAQUE = 0x04;
inline constexpr DWORD LWA_COLORKEY = 0x01;
inline constexpr DWORD LWA_ALPHA = 0x02;

// Moves/resizes the window when dst/size are given and shows the bitmap selected into src (from
// srcPoint, size pixels). ULW_ALPHA: per-pixel alpha and the blend's constant opacity; the window
// is shaped from the alpha (alpha 0 is a click-through hole). ULW_OPAQUE: alpha ignored. The
// picture goes to the server with MIT-SHM when available. Call on the window's thread.
BOOL UpdateLayeredWindow(HWND hwnd, HDC dst, POINT* dstPoint, SIZE* size, HDC src, POINT* srcPoint, COLORREF colorKey,
                         BLENDFUNCTION* blend, DWORD flags);
// Constant opacity of a layered window (LWA_ALPHA), applied to its next picture.
BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF colorKey, BYTE alpha, DWORD flags);
