/*
 * Draws pictures, solid colours, outlines and text for controls. DrawImage asks the manager for
 * the picture and its bitmap. It places the descriptor's rectangle relative to the control, cuts
 * the source to the picture and clips the DC to the visible area. It then splits the picture into
 * parts by corner, hole and tiling. Stretched parts are blitted directly; repeated parts are first
 * built pixel by pixel in a temporary strip. SavedDc restores the DC's clip and selections when
 * each drawing call returns.
 */
#include "ui/core/render_engine.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/core/window_manager.h"
#include "ui/geometry.h"
#include "ui/render/dib_canvas.h"
#include "ui/render/picture_parts.h"

namespace SkinUI::RenderEngine {
namespace {

// Keeps a DC's clip and selections for the life of the object.
class SavedDc {
 public:
  // SaveDC returns a level, and RestoreDC with it undoes every clip and selection made after it.
  explicit SavedDc(HDC hDC) : hDC_(hDC), saved_(SaveDC(hDC)) {}
  ~SavedDc() { RestoreDC(hDC_, saved_); }
  SavedDc(const SavedDc&) = delete;
  SavedDc& operator=(const SavedDc&) = delete;

 private:
  HDC hDC_;
  int saved_;
};

// Copies or blends `source` of the bitmap stretched over `dest`, as the descriptor's picture asks.
void Blit(HDC hDC, const DibCanvas& bitmap, const RECT& source, const RECT& dest, bool blend, BYTE fade) {
  if (blend) {
    // AC_SRC_ALPHA makes AlphaBlend use the bitmap's per-pixel alpha, and fade scales the opacity
    // of the whole part.
    BLENDFUNCTION function{AC_SRC_OVER, 0, fade, AC_SRC_ALPHA};
    AlphaBlend(hDC, dest.left, dest.top, Width(dest), Height(dest), bitmap.dc(), source.left, source.top, Width(source),
               Height(source), function);
  } else {
    // COLORONCOLOR drops pixels when shrinking instead of mixing them.
    SetStretchBltMode(hDC, COLORONCOLOR);
    StretchBlt(hDC, dest.left, dest.top, Width(dest), Height(dest), bitmap.dc(), source.left, source.top, Width(source),
               Height(source), SRCCOPY);
  }
}

// The picture pixel for destination offset `offset` of `length`: repeated every `size`, or the
// nearest of `size` pixels stretched over `length`.
LONG SourceOffset(LONG offset, LONG length, LONG size, bool repeat) {
  // Repeat: offset 9, size 4 gives 1. Stretch samples pixel centres: offset 5 of length 8 from
  // size 4 gives (11 × 4) / 16 = 2.
  return repeat ? offset % size : (2 * offset + 1) * size / (2 * length);
}

// Draws a part that repeats: its visible area is filled from the bitmap's pixels first, then
// drawn in one blit.
void DrawRepeated(HDC hDC, const DibCanvas& bitmap, const PicturePart& part, const RECT& visible, bool blend,
                  BYTE fade) {
  // Only the visible part of the part's rectangle is built.
  const RECT area = RectIntersection(part.dest, visible);
  if (RectIsEmpty(area)) return;
  DibCanvas strip(Width(area), Height(area));
  // When the strip cannot be made, this part is skipped.
  if (!strip.valid()) return;
  // The source column of each destination column is computed once and reused for every row.
  std::vector<LONG> columns(static_cast<std::size_t>(Width(area)));
  for (LONG x = area.left; x < area.right; ++x)
    columns[static_cast<std::size_t>(x - area.left)] =
        part.source.left + SourceOffset(x - part.dest.left, Width(part.dest), Width(part.source), part.repeatX);
  for (LONG y = area.top; y < area.bottom; ++y) {
    const std::uint32_t* in = bitmap.row(
        part.source.top + SourceOffset(y - part.dest.top, Height(part.dest), Height(part.source), part.repeatY));
    std::uint32_t* out = strip.row(y - area.top);
    for (std::size_t i = 0; i < columns.size(); ++i) out[i] = in[columns[i]];
  }
  // The strip already has the final size, so it is copied 1:1 from its origin.
  Blit(hDC, strip, RECT{0, 0, Width(area), Height(area)}, area, blend, fade);
}

}  // namespace

bool DrawImage(HDC hDC, CWindowManagerUI& manager, const RECT& rcItem, const RECT& rcPaint,
               const PictureDescriptor& descriptor) {
  // Returns false when there is nothing to draw with. It returns true once the picture exists,
  // even if nothing ends up visible.
  if (descriptor.empty()) return false;
  const auto picture = manager.GetPicture(descriptor);
  const DibCanvas* bitmap = picture ? manager.GetPictureBitmap(descriptor, *picture) : nullptr;
  if (!bitmap) return false;

  RECT dest = rcItem;
  if (descriptor.dest) {
    // The descriptor's rectangle is relative to the control: {0,0,10,10} on a control at
    // {100,40,...} becomes {100,40,110,50}.
    dest = *descriptor.dest;
    OffsetRect(&dest, rcItem.left, rcItem.top);
  }
  RECT source{0, 0, picture->width, picture->height};
  // A source rectangle reaching past the picture is cut to its bounds.
  if (descriptor.source) source = RectIntersection(*descriptor.source, source);
  // The picture never draws outside the control or outside the requested paint area.
  const RECT visible = RectIntersection(RectIntersection(dest, rcPaint), rcItem);
  if (RectIsEmpty(visible) || RectIsEmpty(source) || RectIsEmpty(dest)) return true;

  SavedDc saved(hDC);
  // With the clip in place, a stretched part can be blitted whole and still touch only the visible
  // area.
  IntersectClipRect(hDC, visible.left, visible.top, visible.right, visible.bottom);
  // Opaque pictures at full opacity take the plain copy path.
  const bool blend = picture->hasAlpha || descriptor.fade < 255;
  for (const PicturePart& part :
       PictureParts(dest, source, descriptor.corner, descriptor.hole, descriptor.xTiled, descriptor.yTiled)) {
    // Repeated parts build only their visible area; a stretched part is skipped when none of it is
    // visible.
    if (part.repeatX || part.repeatY)
      DrawRepeated(hDC, *bitmap, part, visible, blend, descriptor.fade);
    else if (!RectIsEmpty(RectIntersection(part.dest, visible)))
      Blit(hDC, *bitmap, part.source, part.dest, blend, descriptor.fade);
  }
  return true;
}

void DrawColor(HDC hDC, const RECT& rc, DWORD argb) {
  if (RectIsEmpty(rc)) return;
  // A brush is created and deleted on each call.
  const HBRUSH brush = CreateSolidBrush(ToColorRef(argb));
  FillRect(hDC, &rc, brush);
  DeleteObject(brush);
}

void DrawOutline(HDC hDC, const RECT& rc, DWORD argb) {
  // Four 1-pixel strips inside rc; for {0,0,10,5} they are {0,0,10,1}, {0,4,10,5}, {0,0,1,5} and
  // {9,0,10,5}.
  const RECT sides[] = {{rc.left, rc.top, rc.right, rc.top + 1},
                        {rc.left, rc.bottom - 1, rc.right, rc.bottom},
                        {rc.left, rc.top, rc.left + 1, rc.bottom},
                        {rc.right - 1, rc.top, rc.right, rc.bottom}};
  for (const RECT& side : sides) DrawColor(hDC, side, argb);
}

void DrawText(HDC hDC, CWindowManagerUI& manager, RECT rc, std::wstring_view text, DWORD argb, int font, UINT style) {
  if (text.empty()) return;
  // The background mode, text colour and font are restored when the call returns.
  SavedDc saved(hDC);
  SetBkMode(hDC, TRANSPARENT);
  SetTextColor(hDC, ToColorRef(argb));
  SelectObject(hDC, manager.GetFontHandle(font));
  const std::wstring copy(text);
  // rc is a copy, so any change DrawTextW makes to it stays local.
  DrawTextW(hDC, copy.c_str(), static_cast<int>(copy.size()), &rc, style);
}

}  // namespace SkinUI::RenderEngine
