/*
 * Builds the receipt to store after an unpack or a repair. The unpacked files are wrapped in a
 * receipt and merged, through HobraSdk::MergeReceipt, into the stored receipt or an empty one.
 */
#include "app/lib/receipt_update.h"

#include <algorithm>
#include <set>
#include <utility>

namespace app {

HobraSdk::GameReceipt ReceiptAfterUnpack(std::optional<HobraSdk::GameReceipt> stored,
                                         std::vector<HobraSdk::ReceiptFile> files, const std::string& version,
                                         const std::string& link, bool isUpdate) {
  HobraSdk::GameReceipt unpacked{version, link, std::move(files)};
  // A full package, or an update with no stored receipt, merges into an empty receipt.
  return HobraSdk::MergeReceipt(isUpdate && stored ? std::move(*stored) : HobraSdk::GameReceipt{}, unpacked);
}

RepairedReceipt ReceiptAfterRepair(HobraSdk::GameReceipt stored, const std::vector<std::string>& damaged,
                                   std::vector<HobraSdk::ReceiptFile> files) {
  // The set drops duplicate paths and keeps them sorted, which notInPackage relies on.
  std::set<std::string> missing(damaged.begin(), damaged.end());
  for (const HobraSdk::ReceiptFile& file : files) missing.erase(file.path);
  // With damaged {a, b} and files holding only a, b's entry is removed and b is reported.
  std::erase_if(stored.files, [&](const HobraSdk::ReceiptFile& file) { return missing.contains(file.path); });
  RepairedReceipt repaired;
  repaired.notInPackage.assign(missing.begin(), missing.end());
  // Copies stored's version and link before stored is moved on the next line.
  const HobraSdk::GameReceipt unpacked{stored.version, stored.link, std::move(files)};
  repaired.receipt = HobraSdk::MergeReceipt(std::move(stored), unpacked);
  return repaired;
}

}  // namespace app
