// The files of a 7z package as the game's receipt lists them: from the items of an opened
// archive, or from the header of a package not downloaded, read by range.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sdk/archive/archive_items.h"
#include "sdk/game_receipt.h"

namespace HobraSdk {

// The receipt's entries of archive items: its files and links (folders are not listed; 7z has no
// CRC for an empty file: 0).
std::vector<ReceiptFile> ReceiptFilesOf(const std::vector<arc7z::ArchiveItem>& items);

// The files of the 7z package at url, read from its header by range with the extraction library at
// libraryPath; nullopt, with a debug line saying why, when the server does not answer ranges or
// the header cannot be read.
std::optional<std::vector<ReceiptFile>> packageFilesByRange(const std::wstring& libraryPath, const std::string& url);

}  // namespace HobraSdk
