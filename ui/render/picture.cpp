/*
 * Decodes image bytes with stb_image into a Picture of premultiplied 0xAARRGGBB words, with
 * optional colour-key masking, and builds one-pixel pictures of a solid colour.
 */
#include "ui/render/picture.h"

#include <stb/stb_image.h>

namespace SkinUI {

std::uint32_t Premultiply(BYTE r, BYTE g, BYTE b, BYTE a) {
  // Whole-number division truncates: a channel of 200 at alpha 128 gives 25600 / 255 = 100.
  const auto scale = [a](BYTE c) { return static_cast<std::uint32_t>(c) * a / 255; };
  return (static_cast<std::uint32_t>(a) << 24) | (scale(r) << 16) | (scale(g) << 8) | scale(b);
}

std::shared_ptr<const Picture> DecodePicture(std::string_view bytes, std::optional<DWORD> mask) {
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int size = static_cast<int>(bytes.size());
  int width = 0, height = 0, channels = 0;
  // Only the header is read first, so an oversized picture is refused before pixel memory is
  // allocated; the product is formed in 64 bits so it cannot overflow.
  if (!stbi_info_from_memory(data, size, &width, &height, &channels) ||
      static_cast<std::int64_t>(width) * height > kMaxPicturePixels)
    return nullptr;
  // Asking for 4 channels yields RGBA bytes whatever the source format; stbi_image_free releases
  // them.
  std::unique_ptr<stbi_uc, void (*)(void*)> rgba(stbi_load_from_memory(data, size, &width, &height, &channels, 4),
                                                 stbi_image_free);
  if (!rgba || width <= 0 || height <= 0) return nullptr;

  auto picture = std::make_shared<Picture>();
  picture->width = width;
  picture->height = height;
  picture->pixels.resize(static_cast<std::size_t>(width) * height);
  const stbi_uc* p = rgba.get();
  for (std::uint32_t& pixel : picture->pixels) {
    const BYTE r = p[0], g = p[1], b = p[2];
    BYTE a = p[3];
    p += 4;
    // The mask compares red, green and blue only; its alpha byte is ignored.
    if (mask && ((static_cast<DWORD>(r) << 16) | (static_cast<DWORD>(g) << 8) | b) == (*mask & 0xFFFFFF)) a = 0;
    // Tested after masking, so masked pixels also set hasAlpha.
    if (a != 255) picture->hasAlpha = true;
    pixel = Premultiply(r, g, b, a);
  }
  return picture;
}

std::shared_ptr<const Picture> SolidPicture(DWORD argb) {
  auto picture = std::make_shared<Picture>();
  picture->width = picture->height = 1;
  const BYTE a = static_cast<BYTE>(argb >> 24);
  picture->pixels = {
      Premultiply(static_cast<BYTE>(argb >> 16), static_cast<BYTE>(argb >> 8), static_cast<BYTE>(argb), a)};
  picture->hasAlpha = a != 255;
  return picture;
}

}  // namespace SkinUI
