#include "sdk/archive/unpack_room.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "platform/codepage/codepage.h"
#include "sdk/archive/output_path.h"

namespace arc7z {
namespace {

// a + b, or the largest uint64 when that does not fit: sizes come from the archive's header.
std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// The size of the regular file the item replaces below outputDir; 0 when there is none.
std::uint64_t ReplacedBytes(const ArchiveItem& item, const std::filesystem::path& outputDir) {
  const std::optional<std::wstring> path = SafeItemPath(platform::FromUtf8(item.path));
  if (outputDir.empty() || !path || path->empty()) return 0;
  std::error_code error;
  const std::filesystem::path present = outputDir / platform::ToUtf8(*path);
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(present, error))) return 0;
  const std::uint64_t size = std::filesystem::file_size(present, error);
  return error ? 0 : size;
}

}  // namespace

std::uint64_t BytesToUnpack(const std::vector<ArchiveItem>& items, const std::filesystem::path& outputDir,
                            const std::vector<std::uint32_t>* only) {
  std::uint64_t bytes = 0;
  for (const ArchiveItem& item : items) {
    if (item.isFolder || item.size == 0) continue;
    if (only && !std::binary_search(only->begin(), only->end(), item.index)) continue;
    const std::uint64_t replaced = ReplacedBytes(item, outputDir);
    if (item.size > replaced) bytes = SaturatingAdd(bytes, item.size - replaced);
  }
  return bytes;
}

}  // namespace arc7z
