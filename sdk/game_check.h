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
// was, a file where a link was) or of another size. A path is followed one folder at a time and
// never through a symbolic link: a file whose folder became a link (out of the game folder or
// not) is missing, as is one in a folder that cannot be entered, and a path that is no receipt
// path (IsReceiptPath) is never looked up. Attributes only: no file is read.
std::vector<std::string> QuickCheck(const GameReceipt& receipt, const std::filesystem::path& gameFolder);

// The bytes read so far of all the receipt's bytes; called now and then (at most every 10 ms, from
// the checking threads), one call at a time, and once at the end with both equal.
using CheckProgress = std::function<void(std::uint64_t doneBytes, std::uint64_t totalBytes)>;

// QuickCheck's findings plus every file whose content's CRC32 differs from the receipt's (a
// link's: of its target's text), or that cannot be read. Reads with up to four threads; writes
// nothing.
std::vector<std::string> FullCheck(const GameReceipt& receipt, const std::filesystem::path& gameFolder,
                                   const CheckProgress& progress);

}  // namespace HobraSdk
