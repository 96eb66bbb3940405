// Conversions between the library's FILETIME (100 ns ticks since 1601, UTC) and Unix time.
#pragma once

#include <ctime>
#include <cstdint>

#include "sdk/archive/arc_types.h"

namespace arc7z {

// 100 ns ticks from 1601-01-01 to 1970-01-01.
inline constexpr std::int64_t kFileTimeUnixEpoch = 116444736000000000;

inline timespec FileTimeToTimespec(const FILETIME& time) {
  std::uint64_t ticks = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  std::int64_t unixTicks = static_cast<std::int64_t>(ticks) - kFileTimeUnixEpoch;
  std::int64_t seconds = unixTicks / 10'000'000;
  std::int64_t rest = unixTicks % 10'000'000;
  if (rest < 0) {
    seconds -= 1;
    rest += 10'000'000;
  }
  return {static_cast<time_t>(seconds), static_cast<long>(rest * 100)};
}

inline FILETIME TimespecToFileTime(const timespec& time) {
  std::uint64_t ticks = static_cast<std::uint64_t>(static_cast<std::int64_t>(time.tv_sec) * 10'000'000 +
                                                   time.tv_nsec / 100 + kFileTimeUnixEpoch);
  return {static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32)};
}

}  // namespace arc7z
