#include "app/lib/transfer_rate.h"

#include <algorithm>

namespace app {

namespace {

// Samples closer than this to the last kept point only move the newest; a few per second are
// plenty for an average over seconds, however often the transfer reports.
constexpr std::chrono::milliseconds kStep{100};

}  // namespace

void TransferRate::reset() {
  phase_.reset();
  points_.clear();
  newest_ = {};
  total_ = 0;
  finish_.reset();
}

void TransferRate::add(const TransferSample& sample) {
  if (phase_ != sample.phase || sample.done < newest_.done) reset();
  if (!phase_) {
    phase_ = sample.phase;
    points_.push_back({sample.at, sample.done});
  }
  // Reports of one worker come in order; a late one counts as taken at the newest time.
  newest_ = {std::max(sample.at, points_.back().at), sample.done};
  total_ = sample.total;
  if (newest_.at - points_.back().at >= kStep) points_.push_back(newest_);
  const Clock::time_point windowStart = newest_.at - std::chrono::duration_cast<Clock::duration>(kWindow);
  while (points_.size() > 1 && points_[1].at <= windowStart) points_.pop_front();
  updateFinish();
}

double TransferRate::doneAt(Clock::time_point at) const {
  const Point* before = &points_.front();
  if (at <= before->at) return static_cast<double>(before->done);
  for (std::size_t i = 1; i <= points_.size(); ++i) {
    const Point& after = i < points_.size() ? points_[i] : newest_;
    if (after.at >= at) {
      const double share = Seconds(at - before->at) / Seconds(after.at - before->at);
      return static_cast<double>(before->done) + share * (static_cast<double>(after.done) - before->done);
    }
    before = &after;
  }
  return static_cast<double>(newest_.done);
}

std::optional<double> TransferRate::bytesPerSecond() const {
  if (!phase_) return std::nullopt;
  const Seconds span = std::min<Seconds>(newest_.at - points_.front().at, kWindow);
  if (span < kFirstSpan) return std::nullopt;
  const double from = doneAt(newest_.at - std::chrono::duration_cast<Clock::duration>(span));
  return (static_cast<double>(newest_.done) - from) / span.count();
}

std::optional<TransferRate::Seconds> TransferRate::timeLeft() const {
  if (!finish_) return std::nullopt;
  return std::max<Seconds>(*finish_ - newest_.at, Seconds::zero());
}

void TransferRate::updateFinish() {
  const std::optional<double> speed = bytesPerSecond();
  if (!speed || *speed <= 0 || newest_.done >= total_) {
    finish_.reset();
    return;
  }
  const Seconds estimate{static_cast<double>(total_ - newest_.done) / *speed};
  const std::optional<Seconds> shown = timeLeft();
  if (!shown || estimate * kChangeFactor < *shown || estimate > *shown * kChangeFactor)
    finish_ = newest_.at + std::chrono::duration_cast<Clock::duration>(estimate);
}

}  // namespace app
