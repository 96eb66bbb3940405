// A 7z archive known only by its header pieces (fetched by range): the library opens an archive
// of the full length in which those pieces are real and the rest reads as zeros, and lists its
// items, or sums the files' sizes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sdk/archive/arc7z_library.h"
#include "sdk/archive/archive_items.h"

namespace arc7z {

struct ArchivePiece {
  std::uint64_t offset = 0;
  std::vector<std::uint8_t> bytes;
};

// The items of the 7z archive of archiveBytes bytes of which `pieces` are known (they must not
// overlap). nullopt with `why` set when the library cannot open it or list them, or reads
// anything outside the pieces to do so: then the pieces do not say it all.
std::optional<std::vector<ArchiveItem>> ItemsFromPieces(const Arc7zLibrary& library, std::uint64_t archiveBytes,
                                                        const std::vector<ArchivePiece>& pieces, std::string& why);

// What unpacking that archive into outputDir adds to the disk (BytesToUnpack; an empty outputDir:
// the files' whole sizes); nullopt with `why` set as ItemsFromPieces says.
std::optional<std::uint64_t> UnpackedSizeFromPieces(const Arc7zLibrary& library, std::uint64_t archiveBytes,
                                                    const std::vector<ArchivePiece>& pieces,
                                                    const std::filesystem::path& outputDir, std::string& why);

}  // namespace arc7z
