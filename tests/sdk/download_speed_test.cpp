/*
 * Tests formatDownloadSpeed's line: a speed moves to the next unit only when strictly above 1024
 * of the current one, and prints with six decimals.
 */
#include "sdk/download_speed.h"

#include <gtest/gtest.h>

namespace {

// 1024 stays "1024.000000B" while 1025 becomes 1025/1024 = 1.000977KB. G is the last unit, so 1536
// GiB prints as "1536.000000G".
TEST(DownloadSpeed, ScalesStrictlyAboveEachUnit) {
  const struct {
    double bytesPerSecond;
    const char* line;
  } cases[] = {
      {0, "下载速度0.000000B"},          {1024, "下载速度1024.000000B"},
      {1025, "下载速度1.000977KB"},      {1048576, "下载速度1024.000000KB"},
      {1048577, "下载速度1.000001M"},    {1073741824, "下载速度1024.000000M"},
      {1073741825, "下载速度1.000000G"}, {1649267441664.0, "下载速度1536.000000G"},
  };
  for (const auto& c : cases) EXPECT_EQ(HobraSdk::formatDownloadSpeed(c.bytesPerSecond), c.line) << c.bytesPerSecond;
}

}  // namespace
