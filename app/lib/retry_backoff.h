// The launcher's own waits between package queries that failed: 2 s, then twice as long each time
// up to a minute, and back to 2 s once a query has been answered.
#pragma once

#include <algorithm>
#include <chrono>

namespace app {

class RetryBackoff {
 public:
  static constexpr std::chrono::seconds kFirst{2};
  static constexpr std::chrono::seconds kLongest{60};

  // The wait before the next try; each call doubles the one after.
  std::chrono::seconds next() {
    const std::chrono::seconds wait = wait_;
    wait_ = std::min(wait_ * 2, kLongest);
    return wait;
  }
  void reset() { wait_ = kFirst; }

 private:
  std::chrono::seconds wait_ = kFirst;
};

}  // namespace app
