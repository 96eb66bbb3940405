// Carries progress percentages from worker threads to the thread that owns the progress controls,
// keeping only the newest value, so that a burst of reports never queues up without bound.
// offer() and take() are safe from any thread; one consumer is assumed.
#pragma once

#include <atomic>
#include <optional>

namespace app {

class ProgressRelay {
 public:
  // Stores the newest value; true when the caller must wake the consumer (nothing was pending).
  // While a value is pending, later offers only replace it.
  bool offer(int percent) { return pending_.exchange(percent) == kNone; }

  // The newest value since the last take, if any; the next offer wakes the consumer again.
  std::optional<int> take() {
    int value = pending_.exchange(kNone);
    if (value == kNone) return std::nullopt;
    return value;
  }

 private:
  static constexpr int kNone = -1;
  std::atomic<int> pending_{kNone};
};

}  // namespace app
