// Drawing of the toolkit's controls: pictures by descriptor, text and outlines. It draws with the
// window manager's pictures and fonts, so it sits in core, above the pictures of ui/render.
//
// Pictures come from the window's picture table (loaded on first use, failures remembered) and
// are blended by their premultiplied alpha when they have transparency or a fade below 255,
// otherwise copied with colour-on-colour stretching. "corner" draws them in nine parts, "hole"
// leaves the middle out, "xtiled"/"ytiled" repeat instead of stretching (ui/render/picture_parts.h),
// and "hsl" pictures follow the window's colour adjustment. Called on the window's thread while
// painting.
#pragma once

#include <string_view>

#include "platform/gdi/gdi.h"
#include "platform/types.h"
#include "ui/render/picture_descriptor.h"

namespace SkinUI {

class CWindowManagerUI;

namespace RenderEngine {

// Draws the descriptor's picture into `rcItem` (or into its "dest", relative to rcItem's top-left
// corner), the part named by "source" (default: all of it) stretched over it, clipped to
// `rcPaint`. Answers false when the picture cannot be had (nothing is drawn).
bool DrawImage(HDC hDC, CWindowManagerUI& manager, const RECT& rcItem, const RECT& rcPaint,
               const PictureDescriptor& descriptor);

// Fills `rc` with an opaque colour (the alpha byte is ignored).
void DrawColor(HDC hDC, const RECT& rc, DWORD argb);
// Draws a one-pixel frame just inside `rc` in an opaque colour (the alpha byte is ignored).
void DrawOutline(HDC hDC, const RECT& rc, DWORD argb);

// Draws text with DrawTextW in the window's font `font` (-1 or unknown: the default font) and the
// colour `argb`, whose alpha byte is ignored. `style` is a set of DT_* flags.
void DrawText(HDC hDC, CWindowManagerUI& manager, RECT rc, std::wstring_view text, DWORD argb, int font, UINT style);

// The COLORREF of an ARGB colour (the alpha byte dropped).
inline COLORREF ToColorRef(DWORD argb) {
  return RGB(static_cast<BYTE>(argb >> 16), static_cast<BYTE>(argb >> 8), static_cast<BYTE>(argb));
}

}  // namespace RenderEngine
}  // namespace SkinUI
