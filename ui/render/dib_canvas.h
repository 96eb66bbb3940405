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

  bool valid() const { return dc_ != nullptr; }
  HDC dc() const { return dc_; }
  int width() const { return width_; }
  int height() const { return height_; }
  std::uint32_t* bits() const { return bits_; }
  std::uint32_t* row(int y) const { return bits_ + static_cast<std::ptrdiff_t>(y) * width_; }
  // Sets the pixels of the rectangle (clipped to the canvas) to transparent black.
  void Clear(const RECT& rc);

 private:
  void Release();

  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  std::uint32_t* bits_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace SkinUI
