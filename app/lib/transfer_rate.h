// TransferRate: how fast a transfer goes and how long it has left, from samples of the bytes done,
// for the line under the progress bar. The speed is a moving average over the last few seconds, so
// it follows real changes without the flicker of single readings; the time left counts down and
// follows the estimate only when that is clearly different, so a steady line never jiggles up.
//
// Time is passed in with each sample (no clock inside). A sample of another phase (download, then
// unpacking) or with fewer bytes done than the last (the file restarted from zero) starts afresh.
// One thread uses an object.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

namespace app {

// Checking reads the game's files back: its speed is the bytes read.
enum class TransferPhase { Download, Unpack, Check };

struct TransferSample {
  using Clock = std::chrono::steady_clock;
  TransferPhase phase = TransferPhase::Download;
  Clock::time_point at;
  std::uint64_t done = 0;   // all bytes done in this phase, those of earlier attempts included
  std::uint64_t total = 0;  // 0 when not known
};

class TransferRate {
 public:
  using Clock = TransferSample::Clock;
  using Seconds = std::chrono::duration<double>;

  // The speed is the average over this long.
  static constexpr Seconds kWindow{5.0};
  // The speed is known once the samples of a phase span this long.
  static constexpr Seconds kFirstSpan{1.0};
  // The time left shown counts down by itself; it moves to the estimate only when that is this
  // many times higher or lower. Moving to every lower one would ratchet it down on each upward
  // waver of the speed, until a real rise came as a jump.
  static constexpr double kChangeFactor = 1.2;

  void add(const TransferSample& sample);
  // Forgets everything: nothing is known until new samples span kFirstSpan.
  void reset();

  // Bytes per second over the last kWindow; nothing until the speed is known.
  std::optional<double> bytesPerSecond() const;
  // The time left at the newest sample; nothing while the speed or the total is unknown, the speed
  // is zero or everything is done.
  std::optional<Seconds> timeLeft() const;

 private:
  struct Point {
    Clock::time_point at;
    std::uint64_t done;
  };
  // Bytes done at `at`, read on the straight line between the points around it.
  double doneAt(Clock::time_point at) const;
  void updateFinish();

  std::optional<TransferPhase> phase_;
  // Points at least kStep apart, the oldest at or before the window's start; newest_ is the last
  // sample (after them).
  std::deque<Point> points_;
  Point newest_{};
  std::uint64_t total_ = 0;
  // When the shown time left runs out.
  std::optional<Clock::time_point> finish_;
};

}  // namespace app
