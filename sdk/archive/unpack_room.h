// How much room on its disk an extraction takes, known before anything is written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "sdk/archive/archive_items.h"

namespace arc7z {

// The bytes extracting `items` (all of them, or those whose indices `only` lists, sorted) into
// `outputDir` adds to the disk: each file's unpacked size less the size of the file of the same
// path that is there already and that it replaces (found by the path it is written to: an unsafe
// path replaces nothing). Folders count nothing; an empty outputDir counts every file whole. The
// sum stops at the largest uint64 (sizes come from the archive's header).
std::uint64_t BytesToUnpack(const std::vector<ArchiveItem>& items, const std::filesystem::path& outputDir,
                            const std::vector<std::uint32_t>* only = nullptr);

}  // namespace arc7z
