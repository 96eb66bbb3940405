/*
 * Checks how the stored record of installed game files changes after a package is unpacked and
 * after a repair. Both tests start from kStored, a receipt with a version, a package link and
 * three file entries, each a name and two numbers.
 */
#include "app/lib/receipt_update.h"

#include <gtest/gtest.h>

namespace {

using HobraSdk::GameReceipt;
using HobraSdk::ReceiptFile;

const GameReceipt kStored{"1.0",
                          "http://127.0.0.1/full-1.0.7z",
                          {{"Game.exe", 10, 0x11}, {"data/a.pak", 20, 0x22}, {"data/old.pak", 30, 0x33}}};

TEST(ReceiptAfterUnpack, AFullPackageReplacesTheReceiptAnUpdateAddsToIt) {
  const std::vector<ReceiptFile> files{{"Game.exe", 11, 0x12}, {"data/new.pak", 40, 0x44}};

  // A full package drops every stored entry and keeps only what it unpacked.
  const GameReceipt full = app::ReceiptAfterUnpack(kStored, files, "2.0", "http://127.0.0.1/full.7z", false);
  EXPECT_EQ(full, (GameReceipt{"2.0", "http://127.0.0.1/full.7z", files}));

  // An update replaces same-named entries with the package's numbers, keeps the others, and the
  // result is ordered by name: "Game.exe" sorts before "data/...".
  const GameReceipt update = app::ReceiptAfterUnpack(kStored, files, "2.0", "http://127.0.0.1/update.7z", true);
  EXPECT_EQ(
      update,
      (GameReceipt{
          "2.0",
          "http://127.0.0.1/update.7z",
          {{"Game.exe", 11, 0x12}, {"data/a.pak", 20, 0x22}, {"data/new.pak", 40, 0x44}, {"data/old.pak", 30, 0x33}}}));

  // An update over a game with no receipt lists what it put down.
  EXPECT_EQ(app::ReceiptAfterUnpack(std::nullopt, files, "2.0", "u", true).files, files);
}

// Only files named for repair change: data/a.pak takes the package's entry, while data/old.pak,
// absent from the package, leaves the receipt and is reported in notInPackage. Game.exe, not
// named, stays as stored.
TEST(ReceiptAfterRepair, RepairedFilesTakeThePackagesEntryAndLostOnesLeave) {
  const app::RepairedReceipt repaired =
      app::ReceiptAfterRepair(kStored, {"data/a.pak", "data/old.pak"}, {{"data/a.pak", 21, 0x23}});
  EXPECT_EQ(repaired.receipt,
            (GameReceipt{kStored.version, kStored.link, {{"Game.exe", 10, 0x11}, {"data/a.pak", 21, 0x23}}}));
  EXPECT_EQ(repaired.notInPackage, std::vector<std::string>{"data/old.pak"});
}

}  // namespace
