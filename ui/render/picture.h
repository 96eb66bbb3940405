// A decoded skin picture: 32-bit pixels, top-down, premultiplied.
//
// Each pixel is one native 32-bit word 0xAARRGGBB (bytes B, G, R, A in memory), the colour
// channels multiplied by alpha and divided by 255 (whole-number division): the layout of a
// top-down 32-bit bitmap and of a Cairo ARGB32 surface. Immutable once made; shareable.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace SkinUI {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // width * height, row by row from the top; empty once a
                                      // window's bitmap holds them (PictureCache::DropPixels)
  bool hasAlpha = false;              // some pixel is not fully opaque (or was masked)

  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Largest picture decoded: 16 megapixels (64 MiB of pixels), far beyond any window of a skin. The
// decoder believes a picture's header, so a few hundred bytes could otherwise ask for gigabytes.
inline constexpr std::int64_t kMaxPicturePixels = 16 * 1024 * 1024;

// Decodes a PNG (or any format stb_image reads) to 8-bit RGBA and premultiplies it. A pixel whose
// red, green and blue equal those of `mask` becomes fully transparent. Null when undecodable or
// larger than kMaxPicturePixels.
std::shared_ptr<const Picture> DecodePicture(std::string_view bytes, std::optional<DWORD> mask = std::nullopt);

// A one-pixel picture of an ARGB colour.
std::shared_ptr<const Picture> SolidPicture(DWORD argb);

// Premultiplies one straight-alpha pixel.
std::uint32_t Premultiply(BYTE r, BYTE g, BYTE b, BYTE a);

}  // namespace SkinUI
