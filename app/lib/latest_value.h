// Carries a value from worker threads to the thread that owns a window, keeping only the newest,
// so that a burst of reports never queues up without bound. offer() and take() are safe from any
// thread; one consumer is assumed.
#pragma once

#include <mutex>
#include <optional>
#include <utility>

namespace app {

template <typename T>
class LatestValue {
 public:
  // Stores the newest value; true when the caller must wake the consumer (nothing was pending).
  bool offer(T value) {
    std::lock_guard lock(mutex_);
    const bool wake = !pending_;
    pending_ = std::move(value);
    return wake;
  }

  // The newest value since the last take, if any; the next offer wakes the consumer again.
  std::optional<T> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(pending_, std::nullopt);
  }

 private:
  std::mutex mutex_;
  std::optional<T> pending_;
};

}  // namespace app
