/*
 * Loads the pictures of skin descriptors from solid colours, executable resources or the skin
 * source, and caches them. Each cache keeps a table keyed by CacheKey and its own named pictures;
 * shared named pictures live in one process-wide map guarded by a mutex. Lookups try the cache's
 * own named pictures, then the shared ones, and only then the table. DropPixels swaps a table
 * entry for a copy without pixels that keeps its width, height and hasAlpha.
 */
#include "ui/render/picture_cache.h"

#include <mutex>

#include "platform/kernel/resources.h"

namespace SkinUI {
namespace {

// Pictures are not bound by the description limit; this only keeps a broken package from
// asking for absurd allocations.
constexpr std::size_t kMaxPictureFileSize = 64u * 1024u * 1024u;
// The resource type of a "res" picture without "restype".
constexpr wchar_t kDefaultResourceType[] = L"BITMAP";

struct SharedNamed {
  std::mutex mutex;
  std::map<std::wstring, std::shared_ptr<const Picture>> pictures;
};

// A function-local static is built once on first use, with thread-safe initialisation, and lives
// for the rest of the process.
SharedNamed& Shared() {
  static SharedNamed shared;
  return shared;
}

bool ReadResource(HINSTANCE instance, const PictureDescriptor& descriptor, std::string& bytes) {
  // The conditional yields a new string in either case; binding it to the const reference keeps it
  // alive until the function returns.
  const std::wstring& type = descriptor.resType.empty() ? std::wstring(kDefaultResourceType) : descriptor.resType;
  const HRSRC found = FindResourceW(instance, descriptor.res.c_str(), type.c_str());
  if (!found) return false;
  const auto* data = static_cast<const char*>(LockResource(LoadResource(instance, found)));
  if (!data) return false;
  // The bytes are copied out of the module's resource memory.
  bytes.assign(data, SizeofResource(instance, found));
  return true;
}

std::shared_ptr<const Picture> Load(const PictureDescriptor& descriptor, const SkinSource& source, HINSTANCE instance) {
  // A colour takes precedence over a resource, and a resource name over a file.
  if (descriptor.color) return SolidPicture(*descriptor.color);
  std::string bytes;
  std::wstring error;
  if (!descriptor.res.empty()) {
    if (!ReadResource(instance, descriptor, bytes)) return nullptr;
  } else if (descriptor.file.empty() || !source.Read(descriptor.file, kMaxPictureFileSize, bytes, error)) {
    return nullptr;
  }
  return DecodePicture(bytes, descriptor.hasMask ? std::optional<DWORD>(descriptor.mask) : std::nullopt);
}

// The name a descriptor refers to a named picture by: its file, else its resource name.
const std::wstring& NameOf(const PictureDescriptor& descriptor) {
  return descriptor.file.empty() ? descriptor.res : descriptor.file;
}

}  // namespace

std::shared_ptr<const Picture> PictureCache::FindNamed(const PictureDescriptor& descriptor, std::wstring* key) const {
  // Colour descriptors and descriptors without a name never resolve to named pictures.
  if (descriptor.color || NameOf(descriptor).empty()) return nullptr;
  const std::wstring& name = NameOf(descriptor);
  if (const auto own = named_.find(name); own != named_.end()) {
    // The prefixes keep own and shared named pictures apart from each other and from table keys.
    if (key) *key = L"image:" + name;
    return own->second;
  }
  std::lock_guard lock(Shared().mutex);
  const auto shared = Shared().pictures.find(name);
  if (shared == Shared().pictures.end()) return nullptr;
  if (key) *key = L"shared image:" + name;
  return shared->second;
}

std::shared_ptr<const Picture> PictureCache::Get(const PictureDescriptor& descriptor, const SkinSource& source,
                                                 HINSTANCE instance) {
  // A named picture takes precedence over any table entry for the same descriptor.
  if (auto named = FindNamed(descriptor, nullptr)) return named;
  const std::wstring key = descriptor.CacheKey();
  if (const auto found = table_.find(key); found != table_.end()) return found->second;
  auto picture = Load(descriptor, source, instance);
  // A failed load is stored as null too, so the same descriptor is not read again.
  table_.emplace(key, picture);
  return picture;
}

bool PictureCache::AddNamed(const std::wstring& name, const PictureDescriptor& from, const SkinSource& source,
                            HINSTANCE instance, bool shared) {
  auto picture = Load(from, source, instance);
  // The picture is loaded before the name is checked; an empty name or a failed load adds nothing,
  // and insert_or_assign replaces an earlier picture of that name.
  if (!picture || name.empty()) return false;
  if (shared) {
    std::lock_guard lock(Shared().mutex);
    Shared().pictures.insert_or_assign(name, std::move(picture));
  } else {
    named_.insert_or_assign(name, std::move(picture));
  }
  return true;
}

std::wstring PictureCache::KeyOf(const PictureDescriptor& descriptor) const {
  std::wstring key;
  return FindNamed(descriptor, &key) ? key : descriptor.CacheKey();
}

void PictureCache::DropPixels(const PictureDescriptor& descriptor) {
  if (FindNamed(descriptor, nullptr)) return;  // few, and kept whole for every window that uses them
  const auto found = table_.find(descriptor.CacheKey());
  // Missing, null or already emptied entries are left as they are.
  if (found == table_.end() || !found->second || found->second->pixels.empty()) return;
  auto shape = std::make_shared<Picture>();
  shape->width = found->second->width;
  shape->height = found->second->height;
  shape->hasAlpha = found->second->hasAlpha;
  // Holders of the old shared_ptr keep the full pixels; only this table's entry loses them.
  found->second = std::move(shape);
}

}  // namespace SkinUI
