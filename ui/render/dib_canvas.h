// DibCanvas: a 32-bit top-down bitmap selected into its own memory device context.
//
// Pixels are premultiplied B,G,R,A words (0xAARRGGBB), zeroed when made, reachable both through
// the device context and directly. Holds pictures for blitting, and the off-screen pictures of
// painting. Move-only; used by one thread at a time.
#pragma once

#include <cstdint>

#include "platform/gdi/gdi.h"
#include "platform/types.h"

namespace SkinUI {

class DibCanvas {
 public:
  DibCanvas() = default;
  DibCanvas(int width, int height);
  ~DibCanvas();
  DibCanvas(DibCanvas&& other) noexcept;
  DibCanvas& operator=(DibCanvas&& other) noexcept;
  DibCanvas(const DibCanvas&) = delete;
  DibCanvas& operator=(const DibCanvas&) = delete;

  bool valid() const { return m_dc != nullptr; }
  HDC dc() const { return m_dc; }
  int width() const { return m_width; }
  int height() const { return m_height; }
  std::uint32_t* bits() const { return m_bits; }
  std::uint32_t* row(int y) const { return m_bits + static_cast<std::ptrdiff_t>(y) * m_width; }
  // Sets the pixels of the rectangle (clipped to the canvas) to transparent black.
  void Clear(const RECT& rc);

 private:
  void Release();

  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_previous = nullptr;
  std::uint32_t* m_bits = nullptr;
  int m_width = 0;
  int m_height = 0;
};

}  // namespace SkinUI
