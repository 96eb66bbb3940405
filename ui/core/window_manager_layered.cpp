// The layered refresh of CWindowManagerUI: while something is dirty, a 10 ms timer paints the
// dirty area of the control tree, the native child windows over it and the layered image's alpha,
// and shows the picture with UpdateLayeredWindow. The timer runs only while something is dirty,
// so an idle window costs nothing; a change still reaches the screen within one period.
#include "platform/window/layered.h"
#include "platform/window/window.h"
#include "ui/core/window_manager.h"

namespace SkinUI {

void CWindowManagerUI::ArmLayeredTimer() {
  if (!m_window.layered || !m_hWndPaint || m_bLayeredTimerArmed || RectIsEmpty(m_rcDirty)) return;
  if (!IsWindowVisible(m_hWndPaint) || IsIconic(m_hWndPaint)) return;  // showing or restoring arms it
  m_bLayeredTimerArmed = ::SetTimer(m_hWndPaint, kLayeredUpdateTimerId, kLayeredUpdatePeriodMs, nullptr) != 0;
}

void CWindowManagerUI::OnLayeredTimer() {
  // The timer counts as armed meanwhile, so invalidation during layout and painting does not arm
  // it again; it is re-armed below if something is still dirty.
  EnsureLayout();
  if (!RectIsEmpty(m_rcDirty) && IsWindowVisible(m_hWndPaint) && !IsIconic(m_hWndPaint)) PaintLayered();
  ::KillTimer(m_hWndPaint, kLayeredUpdateTimerId);
  m_bLayeredTimerArmed = false;
  ArmLayeredTimer();
}

void CWindowManagerUI::PaintLayered() {
  if (!m_hWndPaint || !m_pRoot) return;
  RECT client;
  GetClientRect(m_hWndPaint, &client);
  if (RectIsEmpty(client)) return;
  if (m_layerCanvas.width() != Width(client) || m_layerCanvas.height() != Height(client)) {
    m_layerCanvas = DibCanvas(Width(client), Height(client));
    m_layerAlpha.clear();
    m_rcDirty = client;
  }
  const RECT dirty = RectIntersection(m_rcDirty, client);
  m_rcDirty = {};
  if (!m_layerCanvas.valid() || RectIsEmpty(dirty)) return;

  m_layerCanvas.Clear(dirty);
  PaintTree(m_layerCanvas.dc(), dirty);
  CaptureNativeWindows(dirty);
  OutlineDirty(m_layerCanvas.dc(), dirty);
  ApplyLayeredMask(dirty, client);

  SIZE size{Width(client), Height(client)};
  POINT source{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, m_window.layeredOpacity, AC_SRC_ALPHA};
  UpdateLayeredWindow(m_hWndPaint, nullptr, nullptr, &size, m_layerCanvas.dc(), &source, 0, &blend, ULW_ALPHA);
}

void CWindowManagerUI::CaptureNativeWindows(const RECT& dirty) {
  for (const NativeWindow& native : m_nativeWindows) {
    if (!IsWindowVisible(native.hwnd)) continue;
    RECT rc;
    GetWindowRect(native.hwnd, &rc);
    POINT origin{rc.left, rc.top};
    ScreenToClient(m_hWndPaint, &origin);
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
    BitBlt(m_layerCanvas.dc(), area.left, area.top, Width(area), Height(area), capture.dc(), area.left - rc.left,
           area.top - rc.top, SRCCOPY);
  }
}

void CWindowManagerUI::ApplyLayeredMask(const RECT& dirty, const RECT& client) {
  const auto image = GetPicture(m_window.layeredImage);
  if (!image || !image->hasAlpha) return;
  const int width = Width(client);
  if (m_layerAlpha.empty()) {
    DibCanvas stretched(width, Height(client));
    const DibCanvas* bitmap = GetPictureBitmap(m_window.layeredImage, *image);
    if (!stretched.valid() || !bitmap) return;
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(stretched.dc(), 0, 0, width, Height(client), bitmap->dc(), 0, 0, image->width, image->height, blend);
    m_layerAlpha.resize(static_cast<std::size_t>(width) * Height(client));
    for (std::size_t i = 0; i < m_layerAlpha.size(); ++i) m_layerAlpha[i] = static_cast<std::uint8_t>(stretched.bits()[i] >> 24);
  }
  // The window's shape and edges come from the layered image: its alpha becomes the picture's,
  // and the picture's colours are scaled by it.
  for (LONG y = dirty.top; y < dirty.bottom; ++y) {
    std::uint32_t* out = m_layerCanvas.row(y);
    const std::uint8_t* mask = &m_layerAlpha[static_cast<std::size_t>(y) * width];
    for (LONG x = dirty.left; x < dirty.right; ++x) {
      const std::uint32_t a = mask[x];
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
