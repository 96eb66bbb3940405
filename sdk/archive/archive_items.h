// The items of an opened archive, as one list read once: what a selective extraction, the room an
// extraction takes, the receipt of what it put down and a repair's choice of blocks all need.
// Pure reading; safe from the thread that owns the archive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sdk/archive/arc7z_library.h"
#include "sdk/archive/arc_input_archive.h"

namespace arc7z {

struct ArchiveItem {
  std::uint32_t index = 0;
  std::string path;                  // UTF-8, as the archive names it ("/"-separated)
  std::uint64_t size = 0;            // unpacked bytes; for a link, its target text's
  std::optional<std::uint32_t> crc;  // none for folders and empty files
  bool isFolder = false;
  bool isLink = false;
  std::optional<std::uint32_t> block;  // the compressed block ("folder") holding its bytes
  // On the first file of a block: the block's packed bytes in the archive.
  std::optional<std::uint64_t> blockPackedSize;
};

// Whether an item's attributes name a symbolic link (the Unix mode in the high 16 bits).
bool IsLinkAttributes(const std::optional<std::uint32_t>& attributes);

// Every item, by index; nullopt when the library cannot list them or gives a property of a kind
// no archive item has.
std::optional<std::vector<ArchiveItem>> ListItems(const ArcInputArchive& archive, const Arc7zLibrary& library);

// The indices of the items named by `paths`, sorted and unique (as Extract wants them); a path
// named twice counts once, one the archive does not hold is added to `missing` when given.
std::vector<std::uint32_t> IndicesOfPaths(const std::vector<ArchiveItem>& items, const std::vector<std::string>& paths,
                                          std::vector<std::string>* missing = nullptr);

}  // namespace arc7z
