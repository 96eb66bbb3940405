/*
 * Creates a 32-bit top-down DIB section, selects it into a new memory device context and exposes
 * its pixel memory directly. The constructor leaves the canvas invalid on a size that is not
 * positive or on a failed allocation. Release selects the previous object back before deleting the
 * context and the bitmap, and a move transfers every handle, leaving the source empty.
 */
#include "ui/render/dib_canvas.h"

#include <algorithm>
#include <utility>

namespace SkinUI {

DibCanvas::DibCanvas(int width, int height) {
  if (width <= 0 || height <= 0) return;
  BITMAPINFO info{};
  info.bmiHeader.biWidth = width;
  // A negative height makes row 0 the top row, so row(y) steps width words per row; 32-bit rows
  // need no padding.
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap_) return;
  dc_ = CreateCompatibleDC(nullptr);
  // Kept so that Release can select it back before the context is deleted.
  previous_ = SelectObject(dc_, bitmap_);
  bits_ = static_cast<std::uint32_t*>(bits);
  width_ = width;
  height_ = height;
}

DibCanvas::~DibCanvas() { Release(); }

// The members start at their defaults, so the assignment's Release has nothing to free.
DibCanvas::DibCanvas(DibCanvas&& other) noexcept { *this = std::move(other); }

DibCanvas& DibCanvas::operator=(DibCanvas&& other) noexcept {
  if (this != &other) {
    Release();
    dc_ = std::exchange(other.dc_, nullptr);
    bitmap_ = std::exchange(other.bitmap_, nullptr);
    previous_ = std::exchange(other.previous_, nullptr);
    bits_ = std::exchange(other.bits_, nullptr);
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
  }
  return *this;
}

void DibCanvas::Release() {
  if (dc_) {
    SelectObject(dc_, previous_);
    DeleteDC(dc_);
  }
  if (bitmap_) DeleteObject(bitmap_);
  dc_ = nullptr;
  bitmap_ = nullptr;
  bits_ = nullptr;
}

void DibCanvas::Clear(const RECT& rc) {
  // Clipped to the canvas: {-5, 2, 10, 4} on a width of 8 clears columns 0 to 7 of rows 2 and 3.
  // An empty horizontal span returns here; an empty vertical span only keeps the loop from
  // running.
  const LONG left = std::max<LONG>(rc.left, 0), right = std::min<LONG>(rc.right, width_);
  const LONG top = std::max<LONG>(rc.top, 0), bottom = std::min<LONG>(rc.bottom, height_);
  if (left >= right) return;
  for (LONG y = top; y < bottom; ++y) std::fill(row(y) + left, row(y) + right, 0u);
}

}  // namespace SkinUI
