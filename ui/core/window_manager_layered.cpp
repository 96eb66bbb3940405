// The layered refresh of CWindowManagerUI: while something is dirty, a 10 ms timer paints the
// dirty area of the control tree, the native child windows over it and the layered image's alpha,
// and shows the picture with UpdateLayeredWindow. The timer runs only while something is dirty,
// so an idle window costs nothing; a change still reaches the screen within one period.
#include "platform/window/layered.h"
#include "platform/window/window.h"
#include "ui/core/window_manager.h"

namespace SkinUI {

void CWindowManagerUI::ArmLayeredTimer() {
  if (!window_.layered || !hWndPaint_ || bLayeredTimerArmed_ || RectIsEmpty(rcDirty_)) return;
  if (!IsWindowVisible(hWndPaint_) || IsIconic(hWndPaint_)) return;  // showing or restoring arms it
  bLayeredTimerArmed_ = ::SetTimer(hWndPaint_, kLayeredUpdateTimerId, kLayeredUpdatePeriodMs, nullptr) != 0;
}

void CWindowManagerUI::OnLayeredTimer() {
  // The timer counts as armed meanwhile, so invalidation during layout and painting does not arm
  // it again; it is re-armed below if something is still dirty.
  EnsureLayout();
  if (!RectIsEmpty(rcDirty_) && IsWindowVisible(hWndPaint_) && !IsIconic(hWndPaint_)) PaintLayered();
  ::KillTimer(hWndPaint_, kLayeredUpdateTimerId);
  bLayeredTimerArmed_ = false;
  ArmLayeredTimer();
}

void CWindowManagerUI::PaintLayered() {
  if (!hWndPaint_ || !pRoot_) return;
  RECT client;
  GetClientRect(hWndPaint_, &client);
  if (RectIsEmpty(client)) return;
  if (layerCanvas_.width() != Width(client) || layerCanvas_.height() != Height(client)) {
    layerCanvas_ = DibCanvas(Width(client), Height(client));
    layerAlpha_.clear();
    rcDirty_ = client;
  }
  const RECT dirty = RectIntersection(rcDirty_, client);
  rcDirty_ = {};
  if (!layerCanvas_.valid() || RectIsEmpty(dirty)) return;

  layerCanvas_.Clear(dirty);
  PaintTree(layerCanvas_.dc(), dirty);
  CaptureNativeWindows(dirty);
  OutlineDirty(layerCanvas_.dc(), dirty);
  ApplyLayeredMask(dirty, client);

  SIZE size{Width(client), Height(client)};
  POINT source{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, window_.layeredOpacity, AC_SRC_ALPHA};
  UpdateLayeredWindow(hWndPaint_, nullptr, nullptr, &size, layerCanvas_.dc(), &source, 0, &blend, ULW_ALPHA);
}

void CWindowManagerUI::CaptureNativeWindows(const RECT& dirty) {
  for (const NativeWindow& native : nativeWindows_) {
    if (!IsWindowVisible(native.hwnd)) continue;
    RECT rc;
    GetWindowRect(native.hwnd, &rc);
    POINT origin{rc.left, rc.top};
    ScreenToClient(hWndPaint_, &origin);
    OffsetRect(&rc, origin.x - rc.left, origin.y - rc.top);
    const RECT area = RectIntersection(rc, dirty);
    if (RectIsEmpty(area)) continue;
    DibCanvas capture(Width(rc), Height(rc));
    if (!capture.valid()) continue;
    SendMessageW(native.hwnd, WM_PRINT, reinterpret_cast<WPARAM>(capture.dc()), kNativeWindowPrintFlags);
    // What the window drew carries no alpha of its own: every drawn pixel is opaque.
    for (int y = 0; y < capture.height(); ++y)
      for (std::uint32_t* p = capture.row(y); p != capture.row(y) + capture.width(); ++p)
        if (*p != 0) *p |= 0xFF000000u;
    BitBlt(layerCanvas_.dc(), area.left, area.top, Width(area), Height(area), capture.dc(), area.left - rc.left,
           area.top - rc.top, SRCCOPY);
  }
}

void CWindowManagerUI::ApplyLayeredMask(const RECT& dirty, const RECT& client) {
  const auto image = GetPicture(window_.layeredImage);
  if (!image || !image->hasAlpha) return;
  const DibCanvas* bitmap = GetPictureBitmap(window_.layeredImage, *image);
  if (!bitmap) return;
  const int width = Width(client);
  // The image's alpha over the client area: read from its bitmap when that has the client's size
  // (no copy to keep), else stretched once and kept.
  const bool stretched = bitmap->width() != width || bitmap->height() != Height(client);
  if (stretched && layerAlpha_.empty()) {
    DibCanvas canvas(width, Height(client));
    if (!canvas.valid()) return;
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(canvas.dc(), 0, 0, width, Height(client), bitmap->dc(), 0, 0, image->width, image->height, blend);
    layerAlpha_.resize(static_cast<std::size_t>(width) * Height(client));
    for (std::size_t i = 0; i < layerAlpha_.size(); ++i)
      layerAlpha_[i] = static_cast<std::uint8_t>(canvas.bits()[i] >> 24);
  }
  // The window's shape and edges come from the layered image: its alpha becomes the picture's,
  // and the picture's colours are scaled by it.
  for (LONG y = dirty.top; y < dirty.bottom; ++y) {
    std::uint32_t* out = layerCanvas_.row(y);
    const std::uint8_t* alphaRow = stretched ? &layerAlpha_[static_cast<std::size_t>(y) * width] : nullptr;
    const std::uint32_t* bitmapRow = stretched ? nullptr : bitmap->row(y);
    for (LONG x = dirty.left; x < dirty.right; ++x) {
      const std::uint32_t a = stretched ? alphaRow[x] : bitmapRow[x] >> 24;
      const std::uint32_t c = out[x];
      if (a == 255) {
        if (c < 0xFF000000u) out[x] = c | 0xFF000000u;  // most pixels are opaque already
      } else if (a == 0) {
        out[x] = 0;
      } else {
        out[x] = (a << 24) | ((((c >> 16) & 0xFF) * a / 255) << 16) | ((((c >> 8) & 0xFF) * a / 255) << 8) |
                 ((c & 0xFF) * a / 255);
      }
    }
  }
}

}  // namespace SkinUI
