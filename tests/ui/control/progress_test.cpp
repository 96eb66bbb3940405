/*
 * Checks a progress bar on its own, with no window: the value it keeps after each attribute or
 * SetValue call, and the filled rectangle GetForeRect derives from that value.
 */
#include "ui/control/progress.h"

#include <gtest/gtest.h>

namespace {

using SkinUI::CProgressUI;

// Fill right = left + width * value / 100 here: the bar is 350 wide, so 42 gives 335 + 147 = 482;
// 150 and -5 are clamped to 100 and 0, and 42.9 is cut to 42.
TEST(Progress, ValuesAreKeptInTheRangeAndTheFillFollowsThem) {
  const struct {
    const wchar_t* value;
    int kept;
    LONG fillRight;
  } cases[] = {{L"0", 0, 335},     {L"42", 42, 482}, {L"100", 100, 685},
               {L"150", 100, 685}, {L"-5", 0, 335},  {L"42.9", 42, 482}};
  for (const auto& c : cases) {
    CProgressUI bar;
    bar.SetPos({335, 253, 685, 259});
    bar.SetAttribute(L"value", c.value);
    EXPECT_EQ(bar.GetValue(), c.kept) << std::wstring(c.value);
    const RECT fill = bar.GetForeRect();
    EXPECT_EQ(fill.left, 335);
    EXPECT_EQ(fill.right, c.fillRight) << std::wstring(c.value);
    EXPECT_EQ(fill.top, 253);
    EXPECT_EQ(fill.bottom, 259);
  }
}

// Range attributes act as they arrive: max 60 pulls 80 down to 60 (full fill), a max of 40 at or
// below min 50 becomes 51, and a value at the minimum fills nothing.
TEST(Progress, RangeAttributesApplyInOrderAndAMaximumNotAboveTheMinimumIsRaised) {
  CProgressUI bar;
  bar.SetPos({0, 0, 200, 10});
  bar.SetAttribute(L"value", L"80");
  bar.SetAttribute(L"min", L"50");
  bar.SetAttribute(L"max", L"60");  // 80 is now above the range
  EXPECT_EQ(bar.GetValue(), 60);
  EXPECT_EQ(bar.GetForeRect().right, 200);
  bar.SetAttribute(L"max", L"40");
  EXPECT_EQ(bar.GetMaxValue(), 51);
  EXPECT_EQ(bar.GetValue(), 51);
  bar.SetValue(50);
  EXPECT_EQ(bar.GetForeRect().right, 0);
}

// 25 of 100 on a 200-high bar fills the bottom 50 pixels.
TEST(Progress, AVerticalBarFillsFromTheBottom) {
  CProgressUI bar;
  bar.SetAttribute(L"hor", L"false");
  bar.SetPos({0, 0, 10, 200});
  bar.SetValue(25);
  const RECT fill = bar.GetForeRect();
  EXPECT_EQ(fill.top, 150);
  EXPECT_EQ(fill.bottom, 200);
}

}  // namespace
