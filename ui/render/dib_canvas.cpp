#include "ui/render/dib_canvas.h"

#include <algorithm>
#include <utility>

namespace SkinUI {

DibCanvas::DibCanvas(int width, int height) {
  if (width <= 0 || height <= 0) return;
  BITMAPINFO info{};
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  m_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!m_bitmap) return;
  m_dc = CreateCompatibleDC(nullptr);
  m_previous = SelectObject(m_dc, m_bitmap);
  m_bits = static_cast<std::uint32_t*>(bits);
  m_width = width;
  m_height = height;
}

DibCanvas::~DibCanvas() { Release(); }

DibCanvas::DibCanvas(DibCanvas&& other) noexcept { *this = std::move(other); }

DibCanvas& DibCanvas::operator=(DibCanvas&& other) noexcept {
  if (this != &other) {
    Release();
    m_dc = std::exchange(other.m_dc, nullptr);
    m_bitmap = std::exchange(other.m_bitmap, nullptr);
    m_previous = std::exchange(other.m_previous, nullptr);
    m_bits = std::exchange(other.m_bits, nullptr);
    m_width = std::exchange(other.m_width, 0);
    m_height = std::exchange(other.m_height, 0);
  }
  return *this;
}

void DibCanvas::Release() {
  if (m_dc) {
    SelectObject(m_dc, m_previous);
    DeleteDC(m_dc);
  }
  if (m_bitmap) DeleteObject(m_bitmap);
  m_dc = nullptr;
  m_bitmap = nullptr;
  m_bits = nullptr;
}

void DibCanvas::Clear(const RECT& rc) {
  const LONG left = std::max<LONG>(rc.left, 0), right = std::min<LONG>(rc.right, m_width);
  const LONG top = std::max<LONG>(rc.top, 0), bottom = std::min<LONG>(rc.bottom, m_height);
  if (left >= right) return;
  for (LONG y = top; y < bottom; ++y) std::fill(row(y) + left, row(y) + right, 0u);
}

}  // namespace SkinUI
