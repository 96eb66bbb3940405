// Amounts of data as the player reads them.
#include <gtest/gtest.h>

#include "app/lib/size_text.h"

// Units step by 1000. Below 100 one decimal is shown, from 100 whole numbers. A value that rounds
// to 1000 moves up a unit: 999,499 is 999.499 KB and shows "999 KB", while 999,500 rounds to 1000
// KB and shows "1.0 MB". PB is the largest unit, so UINT64_MAX, about 18,446.7 PB, shows as "18447
// PB".
TEST(SizeText, DecimalUnitsWithOneDecimalBelowAHundred) {
  struct Case {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 B"},
      {999, "999 B"},
      {1000, "1.0 KB"},
      {1500, "1.5 KB"},
      {99'949, "99.9 KB"},
      {99'950, "100 KB"},  // not "100.0 KB"
      {999'499, "999 KB"},
      {999'500, "1.0 MB"},  // not "1000 KB"
      {12'345'678, "12.3 MB"},
      {650'000'000, "650 MB"},
      {3'231'298'766, "3.2 GB"},
      {6'400'000'000, "6.4 GB"},
      {1'200'000'000'000, "1.2 TB"},
      {UINT64_MAX, "18447 PB"},
  };
  for (const auto& c : cases) EXPECT_EQ(app::SizeText(c.bytes), c.text) << c.bytes;
}
