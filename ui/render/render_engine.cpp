/*
 * Draws a descriptor's picture, and text, onto a device context for the window manager. DrawImage
 * gets the decoded picture and its bitmap from the manager and places the destination inside the
 * control. It clips to the area that is both being painted and inside the control, then blends or
 * stretches the chosen source area onto it. SavedDc restores the context's clip and selections
 * when each drawing call returns.
 */
#include "ui/render/render_engine.h"

#include <algorithm>
#include <string>

#include "ui/core/geometry.h"
#include "ui/core/window_manager.h"

namespace SkinUI::RenderEngine {
namespace {

// Keeps a DC's clip and selections for the life of the object.
class SavedDc {
 public:
  explicit SavedDc(HDC hDC) : m_hDC(hDC), m_saved(SaveDC(hDC)) {}
  ~SavedDc() { RestoreDC(m_hDC, m_saved); }
  SavedDc(const SavedDc&) = delete;
  SavedDc& operator=(const SavedDc&) = delete;

 private:
  HDC m_hDC;
  int m_saved;
};

}  // namespace

bool DrawImage(HDC hDC, CWindowManagerUI& manager, const RECT& rcItem, const RECT& rcPaint,
               const PictureDescriptor& descriptor) {
  // False means there is no picture to draw. True is also answered when the visible area or the
  // source is empty, because the picture itself exists.
  if (descriptor.empty()) return false;
  const auto picture = manager.GetPicture(descriptor);
  const DibCanvas* bitmap = picture ? manager.GetPictureBitmap(descriptor, *picture) : nullptr;
  if (!bitmap) return false;

  RECT dest = rcItem;
  if (descriptor.dest) {
    dest = *descriptor.dest;
    OffsetRect(&dest, rcItem.left, rcItem.top);
  }
  RECT source{0, 0, picture->width, picture->height};
  // A source reaching past the picture is cut to it; e.g. 0,0,50,50 on a 32 x 32 picture becomes
  // 0,0,32,32.
  if (descriptor.source) source = RectIntersection(*descriptor.source, source);
  const RECT visible = RectIntersection(RectIntersection(dest, rcPaint), rcItem);
  if (RectIsEmpty(visible) || RectIsEmpty(source) || RectIsEmpty(dest)) return true;

  SavedDc saved(hDC);
  IntersectClipRect(hDC, visible.left, visible.top, visible.right, visible.bottom);
  // Alpha blending is used when the picture has per-pixel alpha or the fade is below 255;
  // otherwise a plain stretched copy is enough.
  if (picture->hasAlpha || descriptor.fade < 255) {
    BLENDFUNCTION blend{AC_SRC_OVER, 0, descriptor.fade, AC_SRC_ALPHA};
    AlphaBlend(hDC, dest.left, dest.top, Width(dest), Height(dest), bitmap->dc(), source.left, source.top,
               Width(source), Height(source), blend);
  } else {
    SetStretchBltMode(hDC, COLORONCOLOR);
    StretchBlt(hDC, dest.left, dest.top, Width(dest), Height(dest), bitmap->dc(), source.left, source.top,
               Width(source), Height(source), SRCCOPY);
  }
  return true;
}

void DrawText(HDC hDC, CWindowManagerUI& manager, RECT rc, std::wstring_view text, DWORD argb, int font, UINT style) {
  if (text.empty()) return;
  SavedDc saved(hDC);
  SetBkMode(hDC, TRANSPARENT);
  SetTextColor(hDC, ToColorRef(argb));
  SelectObject(hDC, manager.GetFontHandle(font));
  const std::wstring copy(text);
  DrawTextW(hDC, copy.c_str(), static_cast<int>(copy.size()), &rc, style);
}

}  // namespace SkinUI::RenderEngine
