// Checking the game folder against its receipt: a quick look (each file there with its size, by
// its attributes alone) at every start, and a full check (each file's CRC32 read back) when the
// player asks for a repair. Both give the paths of the damaged files, sorted; files the receipt
// does not list are never looked at.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "sdk/game_receipt.h"

namespace HobraSdk {

// Files of the receipt that are missing below gameFolder, of another kind (a folder where a file
// was, a file where a link was) or of another size.
std::vector<std::string> QuickCheck(const GameReceipt& receipt, const std::filesystem::path& gameFolder);

// The bytes read so far of all the receipt's bytes; called now and then, one call at a time.
using CheckProgress = std::function<void(std::uint64_t doneBytes, std::uint64_t totalBytes)>;

// QuickCheck's findings plus every file whose content's CRC32 differs from the receipt's.
std::vector<std::string> FullCheck(const GameReceipt& receipt, const std::filesystem::path& gameFolder,
                                   const CheckProgress& progress);

}  // namespace HobraSdk
