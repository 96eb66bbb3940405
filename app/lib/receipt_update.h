// How the game's receipt follows what the launcher puts down: a full package's files become the
// receipt, an update's are merged into the stored one, and a repair's take the place of the
// damaged entries.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sdk/game_receipt.h"

namespace app {

// The receipt after the package of `version` at `link` unpacked `files`: those files alone for a
// full package, merged into `stored` for an update.
HobraSdk::GameReceipt ReceiptAfterUnpack(std::optional<HobraSdk::GameReceipt> stored,
                                         std::vector<HobraSdk::ReceiptFile> files, const std::string& version,
                                         const std::string& link, bool isUpdate);

struct RepairedReceipt {
  HobraSdk::GameReceipt receipt;
  std::vector<std::string> notInPackage;  // damaged files the package does not hold, sorted
};

// After a repair of `damaged` that unpacked `files`: their entries take what the package says now.
// A damaged file the package no longer holds leaves the receipt: nothing can bring it back, and
// it would be found damaged and repaired again at every start.
RepairedReceipt ReceiptAfterRepair(HobraSdk::GameReceipt stored, const std::vector<std::string>& damaged,
                                   std::vector<HobraSdk::ReceiptFile> files);

}  // namespace app
