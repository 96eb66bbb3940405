#include "sdk/archive/file_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using arc7z::FILETIME;
using arc7z::FileTimeToTimespec;
using arc7z::kFileTimeUnixEpoch;
using arc7z::TimespecToFileTime;

constexpr std::uint64_t kMaxTicks = std::numeric_limits<std::uint64_t>::max();
constexpr time_t kMaxSeconds = std::numeric_limits<time_t>::max();
constexpr time_t kMinSeconds = std::numeric_limits<time_t>::min();

FILETIME FromTicks(std::uint64_t ticks) {
  return {static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32)};
}

std::uint64_t Ticks(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Every FILETIME, the far-future ones an archive may carry included, gives the time it names:
// none wraps to a time before it.
TEST(FileTime, ToUnixTimeAtTheEdges) {
  const struct {
    std::uint64_t ticks;
    time_t seconds;
    long nanoseconds;
  } cases[] = {
      {0, -11644473600, 0},  // 1601-01-01
      {1, -11644473600, 100},
      {kFileTimeUnixEpoch - 1, -1, 999'999'900},
      {kFileTimeUnixEpoch, 0, 0},
      {kFileTimeUnixEpoch + 10'000'001, 1, 100},
      {(std::uint64_t{1} << 63) - 1, 910692730085, 477'580'700},
      {std::uint64_t{1} << 63, 910692730085, 477'580'800},
      {kMaxTicks, 1833029933770, 955'161'500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ticks);
    const timespec time = FileTimeToTimespec(FromTicks(c.ticks));
    EXPECT_EQ(time.tv_sec, c.seconds);
    EXPECT_EQ(time.tv_nsec, c.nanoseconds);
  }
}

// Unix times a FILETIME cannot hold become the nearest it can: before 1601 the earliest, far in
// the future the latest; every other one is exact to 100 ns.
TEST(FileTime, FromUnixTimeAtTheEdges) {
  const struct {
    timespec time;
    std::uint64_t ticks;
  } cases[] = {
      {{0, 0}, kFileTimeUnixEpoch},    {{-1, 999'999'999}, kFileTimeUnixEpoch - 1},
      {{-11644473600, 0}, 0},          {{-11644473601, 0}, 0},
      {{kMinSeconds, 0}, 0},           {{1833029933770, 955'161'500}, kMaxTicks},
      {{1833029933771, 0}, kMaxTicks}, {{kMaxSeconds, 999'999'999}, kMaxTicks},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time.tv_sec);
    EXPECT_EQ(Ticks(TimespecToFileTime(c.time)), c.ticks);
  }
}

// Within both ranges the two conversions undo each other.
TEST(FileTime, RoundTripsWithinBothRanges) {
  for (std::uint64_t ticks :
       {std::uint64_t{0}, std::uint64_t{kFileTimeUnixEpoch} + 123, std::uint64_t{1} << 63, kMaxTicks}) {
    SCOPED_TRACE(ticks);
    EXPECT_EQ(Ticks(TimespecToFileTime(FileTimeToTimespec(FromTicks(ticks)))), ticks);
  }
}

}  // namespace
