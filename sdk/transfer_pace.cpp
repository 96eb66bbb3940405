/*
 * Paces a transfer by comparing the time since construction with when its received bytes fall due
 * at the cap; holdBack starts a hold and release ends it.
 */
#include "sdk/transfer_pace.h"

#include <algorithm>

namespace HobraSdk {

bool TransferPace::early(std::int64_t received) const {
  if (maxBytesPerSecond_ <= 0) return false;
  // Bytes fall due at received divided by the rate: 2500 bytes at 1000 B/s are due at 2.5 s, so at
  // 2 s they are early.
  const std::chrono::duration<double> due(static_cast<double>(received) / static_cast<double>(maxBytesPerSecond_));
  return std::chrono::steady_clock::now() - start_ < due;
}

bool TransferPace::holdBack(std::int64_t received) {
  held_ = early(received);
  return held_;
}

bool TransferPace::release(std::int64_t received) {
  if (!held_ || early(received)) return false;
  held_ = false;
  return true;
}

long TransferPace::bufferFor(std::int64_t maxBytesPerSecond, long largest) {
  constexpr long kSmallest = 16 * 1024;
  if (maxBytesPerSecond <= 0) return largest;
  // A quarter of the rate, kept within bounds: 40000 B/s gives 10000, which is raised to 16 KiB.
  return static_cast<long>(std::clamp<std::int64_t>(maxBytesPerSecond / 4, kSmallest, largest));
}

}  // namespace HobraSdk
