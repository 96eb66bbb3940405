/*
 * Reads every item of an opened archive into ArchiveItem records and maps item paths back to
 * indices. ListItems asks for the item count, then fills one record per index through ReadItem,
 * which reads every property into one PropVariant reused across all reads. A failed call or an
 * unexpected property kind for any item makes the whole list nullopt. IndicesOfPaths looks paths
 * up in such a list.
 */
#include "sdk/archive/archive_items.h"

#include <sys/stat.h>

#include <algorithm>
#include <cwchar>
#include <unordered_map>

#include "platform/codepage/codepage.h"
#include "sdk/archive/prop_variant.h"

namespace arc7z {
namespace {

// Integers come as any of the integer kinds, whatever the library's own table says: read by `vt`.
// nullopt for an empty value; false when the value is of another kind.
bool ReadInteger(const PROPVARIANT& value, std::optional<std::uint64_t>& out) {
  switch (value.vt) {
    case VT_EMPTY: out.reset(); return true;
    case VT_UI4: out = value.ulVal; return true;
    case VT_UI8: out = value.uhVal; return true;
    case VT_I4: out = static_cast<std::uint32_t>(value.ulVal); return true;
    case VT_I8: out = static_cast<std::uint64_t>(value.hVal); return true;
    default: return false;
  }
}

// Reads one item; false when a property cannot be read or is of a kind no item has.
bool ReadItem(const ArcInputArchive& archive, PropVariant& value, std::uint32_t index, ArchiveItem& item) {
  // An integer property fails the item when GetProperty does not return S_OK or when ReadInteger
  // rejects its kind; each call overwrites the shared value.
  auto integer = [&](PROPID id, std::optional<std::uint64_t>& out) {
    return archive.GetProperty(index, id, value) == S_OK && ReadInteger(*value, out);
  };
  item.index = index;
  // An absent path (VT_EMPTY) leaves item.path empty rather than failing the item.
  if (archive.GetProperty(index, kpidPath, value) != S_OK) return false;
  if (value->vt == VT_BSTR && value->bstrVal)
    item.path = platform::ToUtf8(std::wstring(value->bstrVal, std::wcslen(value->bstrVal)));
  else if (value->vt != VT_EMPTY)
    return false;

  if (archive.GetProperty(index, kpidIsDir, value) != S_OK) return false;
  if (value->vt == VT_BOOL)
    item.isFolder = value->boolVal != 0;
  else if (value->vt != VT_EMPTY)
    return false;

  std::optional<std::uint64_t> size, crc, attributes, block, packed;
  if (!integer(kpidSize, size) || !integer(kpidCRC, crc) || !integer(kpidAttrib, attributes) ||
      !integer(kpidBlock, block) || !integer(kpidPackSize, packed))
    return false;
  item.size = size.value_or(0);
  if (crc) item.crc = static_cast<std::uint32_t>(*crc);
  // The folder flag is read before this, because a folder is never marked a link, whatever its
  // attributes say.
  if (attributes) item.isLink = !item.isFolder && IsLinkAttributes(static_cast<std::uint32_t>(*attributes));
  // Folders keep no block even when the handler gives one, and so no packed size either.
  if (block && !item.isFolder) {
    item.block = static_cast<std::uint32_t>(*block);
    // The handler gives PackSize only on a block's first file; 0 on other items means nothing.
    if (packed && *packed > 0) item.blockPackedSize = packed;
  }
  return true;
}

}  // namespace

bool IsLinkAttributes(const std::optional<std::uint32_t>& attributes) {
  // The Unix mode counts only when the extension bit is set: a high half of 0120777 is S_IFLNK and
  // names a link, while 0100644 does not.
  return attributes && (*attributes & FILE_ATTRIBUTE_UNIX_EXTENSION) && S_ISLNK(*attributes >> 16);
}

std::optional<std::vector<ArchiveItem>> ListItems(const ArcInputArchive& archive, const Arc7zLibrary& library) {
  std::uint32_t count = 0;
  if (archive.archive()->GetNumberOfItems(&count) != S_OK) return std::nullopt;
  std::vector<ArchiveItem> items(count);
  PropVariant value(library);
  for (std::uint32_t index = 0; index < count; ++index)
    if (!ReadItem(archive, value, index, items[index])) return std::nullopt;
  return items;
}

std::vector<std::uint32_t> IndicesOfPaths(const std::vector<ArchiveItem>& items, const std::vector<std::string>& paths,
                                          std::vector<std::string>* missing) {
  std::unordered_map<std::string_view, std::uint32_t> byPath;
  // The map's keys view the items' strings, so the items must outlive it; emplace keeps the first
  // item when a path appears twice.
  for (const ArchiveItem& item : items) byPath.emplace(item.path, item.index);
  std::vector<std::uint32_t> indices;
  for (const std::string& path : paths) {
    if (auto found = byPath.find(path); found != byPath.end())
      indices.push_back(found->second);
    else if (missing)
      missing->push_back(path);
  }
  // For example, paths "b", "a", "b" naming items 3, 1 and 3 give 3, 1, 3, which becomes 1, 3
  // after the sort and unique.
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  return indices;
}

}  // namespace arc7z
