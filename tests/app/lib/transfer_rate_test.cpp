// The speed and time left under the progress bar, driven by samples with explicit times.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/lib/speed_line.h"
#include "app/lib/transfer_rate.h"

namespace {

using app::TransferPhase;
using app::TransferRate;
using Seconds = TransferRate::Seconds;
using std::chrono::milliseconds;

constexpr std::uint64_t kMB = 1'000'000;

// Feeds a rate as a transfer reports: a sample each `every`, at a given speed.
struct Transfer {
  TransferRate rate;
  TransferRate::Clock::time_point now{};
  std::uint64_t done = 0;
  std::uint64_t total = 100 * kMB;
  TransferPhase phase = TransferPhase::Download;

  void report() { rate.add({phase, now, done, total}); }
  // `duration` at `bytesPerSecond`, reported each `every`.
  void run(milliseconds duration, double bytesPerSecond, milliseconds every = milliseconds(100)) {
    for (milliseconds passed{0}; passed < duration; passed += every) {
      now += every;
      done += static_cast<std::uint64_t>(bytesPerSecond * Seconds(every).count());
      report();
    }
  }
  // Nothing reported for `duration` (a failed attempt, a wait before the next one).
  void silence(milliseconds duration) { now += duration; }
  double speed() const { return rate.bytesPerSecond().value_or(-1); }
  // The time left in whole seconds as shown (rounded up), -1 when none is shown.
  int leftShown() const {
    const auto left = rate.timeLeft();
    return left ? static_cast<int>(std::ceil(left->count())) : -1;
  }
};

TEST(TransferRate, SpeedIsKnownAfterASecondAndAveragesTheLastFive) {
  Transfer t;
  t.report();
  EXPECT_FALSE(t.rate.bytesPerSecond());
  t.run(milliseconds(900), 1 * kMB);
  EXPECT_FALSE(t.rate.bytesPerSecond()) << "not known before a second";
  EXPECT_FALSE(t.rate.timeLeft());
  t.run(milliseconds(100), 1 * kMB);
  EXPECT_NEAR(t.speed(), 1e6, 1);
  t.run(milliseconds(9000), 1 * kMB);
  EXPECT_NEAR(t.speed(), 1e6, 1);
  // Twice as fast: half of the window is new after 2.5 s, all of it after 5 s.
  t.run(milliseconds(2500), 2 * kMB);
  EXPECT_NEAR(t.speed(), 1.5e6, 1e3);
  t.run(milliseconds(2500), 2 * kMB);
  EXPECT_NEAR(t.speed(), 2e6, 1);
  // Many reports a second change nothing.
  t.run(milliseconds(6000), 2 * kMB, milliseconds(1));
  EXPECT_NEAR(t.speed(), 2e6, 1e3);
}

// A download resumed on a new attempt starts from the bytes the file holds: those bytes are not
// speed, neither at the first start nor after a failed attempt.
TEST(TransferRate, AResumeNeverJumps) {
  Transfer t;
  t.done = 37 * kMB;  // held from an earlier launcher run
  t.report();
  t.run(milliseconds(3000), 1 * kMB);
  EXPECT_NEAR(t.speed(), 1e6, 1);
  t.silence(milliseconds(4000));  // the attempt failed; the next one begins from what is held
  t.report();
  EXPECT_LT(t.speed(), 0.5e6);
  double highest = 0;
  for (int i = 0; i < 60; ++i) {
    t.run(milliseconds(100), 1 * kMB);
    highest = std::max(highest, t.speed());
  }
  EXPECT_LE(highest, 1e6 + 1);
  EXPECT_NEAR(t.speed(), 1e6, 1);
}

TEST(TransferRate, StartsAfreshWhenTheBytesGoBackOrThePhaseChanges) {
  struct Case {
    const char* what;
    TransferPhase phase;
    std::uint64_t done;
    double speedAfter;  // bytes per second of the new transfer
  } cases[] = {
      {"the file restarted from zero", TransferPhase::Download, 0, 3e6},
      {"unpacking begins", TransferPhase::Unpack, 0, 20e6},
      {"unpacking begins at a count above the download's", TransferPhase::Unpack, 99 * kMB, 20e6},
  };
  for (const Case& c : cases) {
    Transfer t;
    t.report();
    t.run(milliseconds(5000), 1 * kMB);
    ASSERT_TRUE(t.rate.timeLeft());
    t.phase = c.phase;
    t.done = c.done;
    t.report();
    EXPECT_FALSE(t.rate.bytesPerSecond()) << c.what;
    EXPECT_FALSE(t.rate.timeLeft()) << c.what;
    EXPECT_EQ(app::SpeedLine(t.rate), "") << c.what;
    t.total = 200 * kMB;
    t.run(milliseconds(1000), c.speedAfter);
    EXPECT_NEAR(t.speed(), c.speedAfter, 1) << c.what;
  }
}

TEST(TransferRate, APauseWithNoBytesHasNoTimeLeft) {
  Transfer t;
  t.report();
  t.run(milliseconds(3000), 2 * kMB);
  EXPECT_EQ(app::SpeedLine(t.rate), "2.0 MB/s · 47초 남음");
  t.run(milliseconds(5000), 0);
  EXPECT_EQ(t.speed(), 0);
  EXPECT_FALSE(t.rate.timeLeft());
  EXPECT_EQ(app::SpeedLine(t.rate), "0 B/s");
  // Bytes flow again: the time left comes back from the new speed.
  t.run(milliseconds(5000), 1 * kMB);
  EXPECT_EQ(app::SpeedLine(t.rate), "1.0 MB/s · 2분 남음");
}

TEST(TransferRate, NothingLeftWhenDoneOrTheTotalIsUnknown) {
  Transfer t;
  t.total = 0;
  t.report();
  t.run(milliseconds(2000), 1 * kMB);
  EXPECT_NEAR(t.speed(), 1e6, 1);
  EXPECT_FALSE(t.rate.timeLeft());
  EXPECT_EQ(app::SpeedLine(t.rate), "1.0 MB/s");
  t.total = t.done;
  t.report();
  EXPECT_FALSE(t.rate.timeLeft());
}

// A line whose speed wavers by a fifth around 1 MB/s: the estimate wavers up and down, the time
// left shown only counts down.
TEST(TransferRate, TheTimeLeftDoesNotJiggleUpOnASteadyLine) {
  Transfer t;
  t.total = 60 * kMB;
  t.report();
  int lastShown = -1;
  bool estimateRose = false;
  double lastEstimate = 1e9;
  for (int second = 0; second < 40; ++second) {
    for (int tenth = 0; tenth < 10; ++tenth) {
      t.run(milliseconds(100), (second + tenth / 5) % 2 ? 1.2e6 : 0.8e6);
      if (!t.rate.bytesPerSecond()) continue;
      const double estimate = (t.total - t.done) / t.speed();
      estimateRose |= estimate > lastEstimate;
      lastEstimate = estimate;
      const int shown = t.leftShown();
      if (lastShown >= 0) {
        EXPECT_LE(shown, lastShown) << "at " << second << "." << tenth << " s";
      }
      lastShown = shown;
    }
  }
  EXPECT_TRUE(estimateRose) << "the line must waver for this test to mean anything";
  EXPECT_NEAR(lastShown, 20, 2);
}

// A real slowdown raises the time left, in one step to the higher estimate once it is clearly
// higher, and the shown time then follows the new speed.
TEST(TransferRate, ARealSlowdownRaisesTheTimeLeft) {
  Transfer t;
  t.report();
  t.run(milliseconds(10000), 2 * kMB);
  EXPECT_EQ(t.leftShown(), 40);  // 80 MB left
  std::vector<int> shown;
  for (int i = 0; i < 100; ++i) {
    t.run(milliseconds(100), 0.5 * kMB);
    shown.push_back(t.leftShown());
  }
  for (std::size_t i = 1; i < shown.size(); ++i) {
    if (shown[i] > shown[i - 1]) {
      EXPECT_GE(shown[i], shown[i - 1] * TransferRate::kChangeFactor) << i;
    }
  }
  // 75 MB left at 0.5 MB/s.
  EXPECT_NEAR(shown.back(), 150, 2);
}

TEST(SpeedLineText, TimeLeftInTheSkinsLanguage) {
  struct Case {
    double seconds;
    const char* text;
  } cases[] = {
      {0, ""},
      {-3, ""},
      {NAN, ""},
      {0.2, "1초 남음"},
      {1, "1초 남음"},
      {59, "59초 남음"},
      {59.2, "1분 남음"},
      {60, "1분 남음"},
      {61, "2분 남음"},
      {3540, "59분 남음"},
      {3541, "1시간 0분 남음"},  // 59 min 1 s rounds up to the hour
      {3600, "1시간 0분 남음"},
      {3601, "1시간 1분 남음"},
      {90000, "25시간 0분 남음"},
      {INFINITY, "16666666666시간 40분 남음"},
  };
  for (const Case& c : cases) EXPECT_EQ(app::TimeLeftText(Seconds(c.seconds)), c.text) << c.seconds;
}

TEST(SpeedLineText, SpeedThenTimeLeft) {
  Transfer t;
  EXPECT_EQ(app::SpeedLine(t.rate), "");
  t.report();
  t.run(milliseconds(1000), 12.3e6);
  EXPECT_EQ(app::SpeedLine(t.rate), "12.3 MB/s · 8초 남음");  // 87.7 MB left: 7.1 s
  t.total = 3 * 1000 * kMB;
  t.run(milliseconds(1000), 12.3e6);
  EXPECT_EQ(app::SpeedLine(t.rate), "12.3 MB/s · 5분 남음");  // 241.9 s
  t.total = 100 * 1000 * kMB;
  t.report();
  EXPECT_EQ(app::SpeedLine(t.rate), "12.3 MB/s · 2시간 16분 남음");
}

}  // namespace
