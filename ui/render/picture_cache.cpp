#include "ui/render/picture_cache.h"

namespace SkinUI {
namespace {

// Pictures are not bound by the description limit; this only keeps a broken package from
// asking for absurd allocations.
constexpr std::size_t kMaxPictureFileSize = 64u * 1024u * 1024u;

std::shared_ptr<const Picture> Load(const PictureDescriptor& descriptor, const SkinSource& source) {
  if (descriptor.color) return SolidPicture(*descriptor.color);
  // Pictures named by "res" would come from the executable's own resources; the skins keep every
  // picture in the package, so such a descriptor draws nothing.
  if (descriptor.file.empty()) return nullptr;
  std::string bytes;
  std::wstring error;
  if (!source.Read(descriptor.file, kMaxPictureFileSize, bytes, error)) return nullptr;
  return DecodePicture(bytes, descriptor.hasMask ? std::optional<DWORD>(descriptor.mask) : std::nullopt);
}

}  // namespace

std::shared_ptr<const Picture> PictureCache::Get(const PictureDescriptor& descriptor, const SkinSource& source) {
  const std::wstring key = descriptor.CacheKey();
  if (const auto found = table_.find(key); found != table_.end()) return found->second;
  auto picture = Load(descriptor, source);
  table_.emplace(key, picture);
  return picture;
}

void PictureCache::DropPixels(const PictureDescriptor& descriptor) {
  const auto found = table_.find(descriptor.CacheKey());
  if (found == table_.end() || !found->second || found->second->pixels.empty()) return;
  auto shape = std::make_shared<Picture>();
  shape->width = found->second->width;
  shape->height = found->second->height;
  shape->hasAlpha = found->second->hasAlpha;
  found->second = std::move(shape);
}

}  // namespace SkinUI
