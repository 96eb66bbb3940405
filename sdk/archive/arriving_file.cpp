/*
 * Tracks a download's progress under one mutex. Writers change the state and notify after
 * unlocking, while readers block on changed_.
 */
#include "sdk/archive/arriving_file.h"

#include <algorithm>

namespace arc7z {

void ArrivingFile::arrived(std::uint64_t held) {
  {
    const std::lock_guard lock(mutex_);
    // A count no larger than before is ignored and a larger one is clamped, so held_ only grows,
    // up to length_.
    if (held <= held_) return;
    held_ = std::min(held, length_);
  }
  changed_.notify_all();
}

void ArrivingFile::finish() {
  {
    const std::lock_guard lock(mutex_);
    held_ = length_;
    finished_ = true;
  }
  changed_.notify_all();
}

void ArrivingFile::cancel() {
  {
    const std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  changed_.notify_all();
}

bool ArrivingFile::cancelled() const {
  const std::lock_guard lock(mutex_);
  return cancelled_;
}

std::optional<std::uint64_t> ArrivingFile::waitBeyond(std::uint64_t offset) {
  std::unique_lock lock(mutex_);
  // Waking when held_ equals length_ keeps a read at the file's end from waiting forever;
  // cancellation is checked first and wins.
  changed_.wait(lock, [&] { return cancelled_ || held_ > offset || held_ == length_; });
  if (cancelled_) return std::nullopt;
  return held_;
}

bool ArrivingFile::waitFinished() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return cancelled_ || finished_; });
  return !cancelled_;
}

}  // namespace arc7z
