// ArrivingFile: how far a file that is being downloaded has come — its length when whole and how
// many of its first bytes it holds — for readers on other threads that wait for bytes still on
// their way. The downloader tells each step; a download that must start its file again from zero
// cancels it, which wakes every waiter for good. Safe from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace arc7z {

class ArrivingFile {
 public:
  explicit ArrivingFile(std::uint64_t length) : length_(length) {}

  std::uint64_t length() const { return length_; }

  // Writer: the file holds its first `held` bytes now (never fewer than told before).
  void arrived(std::uint64_t held);
  // Writer: the file is complete and the download's end has been told.
  void finish();
  // The file will not be completed as it stands: every wait returns at once from now on.
  void cancel();
  bool cancelled() const;

  // Reader: waits until the file holds more than its first `offset` bytes (or all of them);
  // returns how many it holds then, or nullopt once cancelled.
  std::optional<std::uint64_t> waitBeyond(std::uint64_t offset);
  // Reader: waits for finish(); false once cancelled.
  bool waitFinished();

 private:
  const std::uint64_t length_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t held_ = 0;
  bool finished_ = false;
  bool cancelled_ = false;
};

}  // namespace arc7z
