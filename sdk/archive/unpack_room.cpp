#include "sdk/archive/unpack_room.h"

#include <cwchar>
#include <limits>
#include <optional>
#include <string>

#include "platform/codepage/codepage.h"
#include "sdk/archive/output_path.h"
#include "sdk/archive/prop_variant.h"

namespace arc7z {
namespace {

// One item's path and unpacked size; nullopt for a folder or an item that reads wrongly.
struct FileItem {
  std::wstring path;
  std::uint64_t size = 0;
};

std::optional<FileItem> ReadFileItem(const ArcInputArchive& archive, const Arc7zLibrary& library,
                                     std::uint32_t index) {
  PropVariant value(library);
  if (archive.GetProperty(index, kpidIsDir, value) != S_OK) return std::nullopt;
  if (value->vt == VT_BOOL && value->boolVal != 0) return std::nullopt;
  FileItem item;
  if (archive.GetProperty(index, kpidSize, value) != S_OK) return std::nullopt;
  if (value->vt == VT_UI8) item.size = value->uhVal;
  else if (value->vt == VT_UI4) item.size = value->ulVal;
  if (archive.GetProperty(index, kpidPath, value) != S_OK) return std::nullopt;
  if (value->vt == VT_BSTR && value->bstrVal) item.path.assign(value->bstrVal, std::wcslen(value->bstrVal));
  return item;
}

// a + b, or the largest uint64 when that does not fit: sizes come from the archive's header.
std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

}  // namespace

std::uint64_t BytesToUnpack(const ArcInputArchive& archive, const Arc7zLibrary& library,
                            const std::filesystem::path& outputDir) {
  std::uint32_t count = 0;
  if (archive.archive()->GetNumberOfItems(&count) != S_OK) return 0;
  std::uint64_t bytes = 0;
  for (std::uint32_t index = 0; index < count; ++index) {
    const std::optional<FileItem> item = ReadFileItem(archive, library, index);
    if (!item || item->size == 0) continue;
    std::uint64_t replaced = 0;
    const std::optional<std::wstring> path = SafeItemPath(item->path);
    if (!outputDir.empty() && path && !path->empty()) {
      std::error_code error;
      const std::filesystem::path present = outputDir / platform::ToUtf8(*path);
      if (std::filesystem::is_regular_file(std::filesystem::symlink_status(present, error)))
        replaced = std::filesystem::file_size(present, error);
      if (error) replaced = 0;
    }
    if (item->size > replaced) bytes = SaturatingAdd(bytes, item->size - replaced);
  }
  return bytes;
}

}  // namespace arc7z
