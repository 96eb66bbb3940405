/*
 * Collects the executable's ICON resources and keeps those that start with a PNG header of sane
 * size, sorted by pixel area. EnumResourceNamesW calls collectIcon once per resource and passes
 * the vector through param.
 */
#include "platform/shell/application.h"

#include <algorithm>
#include <cstdint>

#include "platform/kernel/resources.h"

namespace platform {
namespace {

std::uint32_t bigEndian32(const unsigned char* bytes) {
  // Example: bytes 00 00 01 00 give 256.
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// Width and height from a PNG's first chunk, which the format requires to be the header.
bool readPngSize(std::string_view png, ApplicationIconImage& image) {
  // The 24 bytes cover the eight-byte signature, the chunk length, the type at offset 12, and
  // width and height at 16 and 20.
  if (png.size() < 24 || png.substr(0, 8) != "\x89PNG\r\n\x1a\n" || png.substr(12, 4) != "IHDR") return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(png.data());
  const std::uint32_t width = bigEndian32(bytes + 16), height = bigEndian32(bytes + 20);
  if (width == 0 || height == 0 || width > 4096 || height > 4096) return false;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  return true;
}

BOOL collectIcon(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR param) {
  auto& images = *reinterpret_cast<std::vector<ApplicationIconImage>*>(param);
  HRSRC found = FindResourceW(module, name, type);
  const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
  ApplicationIconImage image;
  // A resource that cannot be loaded gives an empty view, which then fails the size check.
  image.png = std::string_view(bytes ? bytes : "", bytes ? SizeofResource(module, found) : 0);
  if (readPngSize(image.png, image)) images.push_back(image);
  // TRUE keeps the enumeration going past rejected resources.
  return TRUE;
}

}  // namespace

std::vector<ApplicationIconImage> ApplicationIcons() {
  std::vector<ApplicationIconImage> images;
  EnumResourceNamesW(nullptr, L"ICON", &collectIcon, reinterpret_cast<LONG_PTR>(&images));
  // The stable sort keeps enumeration order among images of equal area.
  std::stable_sort(images.begin(), images.end(),
                   [](const auto& a, const auto& b) { return a.width * a.height < b.width * b.height; });
  return images;
}

}  // namespace platform
