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

}  // namespace SkinUI
