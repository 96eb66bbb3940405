// WaitableLog: values that worker threads append and a test waits for. Thread-safe.
// eventually(): waiting for a condition that has no notification.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace testing_support {

// How long a test waits for something that should happen; generous for a loaded machine.
inline constexpr std::chrono::seconds kPatience{60};

template <typename T>
class WaitableLog {
 public:
  void add(T value) {
    std::lock_guard lock(mutex_);
    values_.push_back(std::move(value));
    changed_.notify_all();
  }

  std::vector<T> values() const {
    std::lock_guard lock(mutex_);
    return values_;
  }

  // Waits until holds(values) is true; false when `timeout` passed first.
  template <typename Predicate>
  bool waitUntil(Predicate holds, std::chrono::milliseconds timeout = kPatience) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return holds(values_); });
  }

  bool waitForCount(std::size_t count, std::chrono::milliseconds timeout = kPatience) const {
    return waitUntil([count](const std::vector<T>& values) { return values.size() >= count; }, timeout);
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<T> values_;
};

// Polls `condition` until it holds; false when `timeout` passed first. For states that give no
// notice of their own, such as the debug output.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout = kPatience) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace testing_support
