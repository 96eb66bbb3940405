// Where a 7z archive's compressed blocks lie, from its item list: the blocks' packed streams lie
// one after another from the end of the start header, in block order, each as long as the
// PackSize its first file carries, and they end where the header's bytes begin. Pure functions,
// safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sdk/archive/archive_header.h"
#include "sdk/archive/archive_items.h"

namespace arc7z {

// Every block's span, by block index. nullopt with `why` set when a block has no packed size, the
// blocks are not numbered 0..n-1, or their lengths do not add up to exactly [32, headerStart):
// then the item list does not say where the blocks lie.
std::optional<std::vector<ArchiveSpan>> BlockSpans(const std::vector<ArchiveItem>& items, std::uint64_t headerStart,
                                                   std::string& why);

// The blocks holding the bytes of the items of `indices`, sorted and unique (folders and empty
// files lie in none).
std::vector<std::uint32_t> BlocksOfItems(const std::vector<ArchiveItem>& items,
                                         const std::vector<std::uint32_t>& indices);

}  // namespace arc7z
