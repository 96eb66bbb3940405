/*
 * Locates a 7z archive's compressed blocks from its items. BlockSpans collects each block's packed
 * size in block order and lays the blocks end to end from byte 32. BlocksOfItems names the blocks
 * a set of items needs.
 */
#include "sdk/archive/archive_blocks.h"

#include <algorithm>
#include <map>

namespace arc7z {

std::optional<std::vector<ArchiveSpan>> BlockSpans(const std::vector<ArchiveItem>& items, std::uint64_t headerStart,
                                                   std::string& why) {
  std::map<std::uint32_t, std::optional<std::uint64_t>> packed;  // by block
  for (const ArchiveItem& item : items)
    if (item.block) {
      auto& size = packed[*item.block];
      // An item without a packed size leaves its block's entry unset, and a later size replaces an
      // earlier one.
      if (item.blockPackedSize) size = item.blockPackedSize;
    }
  std::vector<ArchiveSpan> spans;
  std::uint64_t offset = kStartHeaderBytes;
  for (const auto& [block, size] : packed) {
    // The map iterates in ascending block order, so blocks {0, 2} fail at block 2.
    if (block != spans.size() || !size) {
      why = "块 " + std::to_string(block) + " 的位置未知";
      return std::nullopt;
    }
    // Sizes come from the archive: a block past the header's start is refused before any sum wraps.
    if (*size > headerStart || offset > headerStart - *size) break;
    spans.push_back({offset, *size});
    offset += *size;
  }
  // With headerStart 132, sizes 50 and 50 give offsets 32 and 82, ending at 132. A break also
  // fails here.
  if (spans.size() != packed.size() || offset != headerStart) {
    why = "块的长度与头的位置不符";
    return std::nullopt;
  }
  return spans;
}

std::vector<std::uint32_t> BlocksOfItems(const std::vector<ArchiveItem>& items,
                                         const std::vector<std::uint32_t>& indices) {
  std::vector<std::uint32_t> blocks;
  for (std::uint32_t index : indices)
    if (index < items.size() && items[index].block) blocks.push_back(*items[index].block);
  std::sort(blocks.begin(), blocks.end());
  blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
  return blocks;
}

}  // namespace arc7z
