#include "sdk/archive/archive_blocks.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using arc7z::ArchiveItem;
using arc7z::ArchiveSpan;

// A file of `block`, carrying the block's packed size when it is the block's first.
ArchiveItem File(std::uint32_t index, std::optional<std::uint32_t> block, std::optional<std::uint64_t> packed = {}) {
  ArchiveItem item;
  item.index = index;
  item.path = "f" + std::to_string(index);
  item.size = 1;
  item.block = block;
  item.blockPackedSize = packed;
  return item;
}

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

struct SpanCase {
  const char* name;
  std::vector<ArchiveItem> items;
  std::uint64_t headerStart;
  std::optional<std::vector<ArchiveSpan>> spans;
  const char* why;  // when there are none
};

// Blocks lie from byte 32 in block order, each its packed size long, up to the header exactly;
// an item list that does not say that gives no spans rather than wrong ones.
TEST(BlockSpans, LieOneAfterAnotherUpToTheHeaderOrAreUnknown) {
  const SpanCase cases[] = {
      {"two blocks, files after the first of each",
       {File(0, 0, 100), File(1, 0), File(2, 1, 50)},
       182,
       std::vector<ArchiveSpan>{{32, 100}, {132, 50}},
       ""},
      {"no block at all (empty files only)", {File(0, std::nullopt)}, 32, std::vector<ArchiveSpan>{}, ""},
      {"blocks end before the header", {File(0, 0, 100), File(1, 1, 50)}, 200, std::nullopt, "块的长度与头的位置不符"},
      {"blocks run into the header", {File(0, 0, 100), File(1, 1, 50)}, 150, std::nullopt, "块的长度与头的位置不符"},
      {"a block without its packed size", {File(0, 0, 100), File(1, 1)}, 182, std::nullopt, "块 1 的位置未知"},
      {"a block number skipped", {File(0, 0, 100), File(1, 2, 50)}, 182, std::nullopt, "块 2 的位置未知"},
      {"sizes that would wrap around",
       {File(0, 0, kMax - 10), File(1, 1, 100)},
       122,
       std::nullopt,
       "块的长度与头的位置不符"},
  };
  for (const SpanCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    const std::optional<std::vector<ArchiveSpan>> spans = arc7z::BlockSpans(c.items, c.headerStart, why);
    EXPECT_EQ(spans, c.spans);
    if (!c.spans) {
      EXPECT_EQ(why, c.why);
    }
  }
}

// The blocks of some items: each once, sorted; folders and empty files lie in none.
TEST(BlocksOfItems, AreTheBlocksTheirBytesLieIn) {
  std::vector<ArchiveItem> items = {File(0, 2, 10), File(1, 0, 10), File(2, std::nullopt), File(3, 2), File(4, 1, 10)};
  items[2].isFolder = true;
  EXPECT_EQ(arc7z::BlocksOfItems(items, {0, 2, 3, 1}), (std::vector<std::uint32_t>{0, 2}));
  EXPECT_EQ(arc7z::BlocksOfItems(items, {2}), std::vector<std::uint32_t>{});
}

}  // namespace
