// Conversions between the library's FILETIME (100 ns ticks since 1601, UTC) and Unix time.
//
// Neither side holds every time of the other: a conversion gives the nearest time its result
// can hold (the earliest or the latest), never a wrapped one.
#pragma once

#include <cstdint>
#include <ctime>
#include <limits>

#include "sdk/archive/arc_types.h"

namespace arc7z {

// 100 ns ticks from 1601-01-01 to 1970-01-01.
inline constexpr std::int64_t kFileTimeUnixEpoch = 116444736000000000;
inline constexpr std::int64_t kTicksPerSecond = 10'000'000;

inline timespec FileTimeToTimespec(const FILETIME& time) {
  // In 128 bits every FILETIME, less the epoch, is exact; the seconds then fit a 64-bit time_t.
  const __int128 ticks =
      static_cast<__int128>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime) -
      kFileTimeUnixEpoch;
  __int128 seconds = ticks / kTicksPerSecond;
  __int128 rest = ticks % kTicksPerSecond;
  if (rest < 0) {
    seconds -= 1;
    rest += kTicksPerSecond;
  }
  constexpr time_t kLatest = std::numeric_limits<time_t>::max();
  constexpr time_t kEarliest = std::numeric_limits<time_t>::min();
  if (seconds > kLatest) return {kLatest, 999'999'999};
  if (seconds < kEarliest) return {kEarliest, 0};
  return {static_cast<time_t>(seconds), static_cast<long>(rest * 100)};
}

inline FILETIME TimespecToFileTime(const timespec& time) {
  const __int128 ticks = static_cast<__int128>(time.tv_sec) * kTicksPerSecond + time.tv_nsec / 100 + kFileTimeUnixEpoch;
  constexpr std::uint64_t kLatest = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t held = ticks < 0 ? 0 : ticks > kLatest ? kLatest : static_cast<std::uint64_t>(ticks);
  return {static_cast<std::uint32_t>(held), static_cast<std::uint32_t>(held >> 32)};
}

}  // namespace arc7z
