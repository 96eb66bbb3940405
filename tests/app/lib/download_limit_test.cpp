// The player's speed cap as the settings file gives it.
#include <gtest/gtest.h>

#include "app/lib/download_limit.h"

TEST(DownloadLimit, KilobitsASecondFromTheSettingsFile) {
  struct Case {
    const char* setting;
    std::optional<std::int64_t> bytesPerSecond;
  } cases[] = {
      {"", 0},
      {"0", 0},
      {"8", 1000},
      {"4000", 500'000},
      {" 4000 ", 500'000},
      {"4000\r", 500'000},  // edited by hand, or on another system
      {"100000", 12'500'000},
      {"-5", std::nullopt},
      {"4 000", std::nullopt},
      {"4000kbps", std::nullopt},
      {"1.5", std::nullopt},
      {"fast", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"73786976294838207", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(app::DownloadLimitBytesPerSecond(c.setting), c.bytesPerSecond) << c.setting;
}
