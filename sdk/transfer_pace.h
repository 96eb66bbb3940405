// TransferPace: holds a transfer to an average rate. Before each piece is taken, a transfer whose
// bytes so far came before their time at that rate is held back (libcurl pauses it), and released
// from libcurl's progress function once they are due. Owned by the transfer's thread.
//
// libcurl's own receive cap does not hold while a whole-transfer timeout is set (7.88 reads on
// while the socket has data), and the downloader bounds every attempt with one.
#pragma once

#include <chrono>
#include <cstdint>

namespace HobraSdk {

class TransferPace {
 public:
  // 0 or less: no cap, nothing is held back.
  explicit TransferPace(std::int64_t maxBytesPerSecond = 0)
      : maxBytesPerSecond_(maxBytesPerSecond), start_(std::chrono::steady_clock::now()) {}

  // Before the next piece, with `received` bytes taken since the start: true when they came early;
  // the transfer is then held until release() says so.
  bool holdBack(std::int64_t received);
  // True once a held transfer's `received` bytes are due; the hold is then over.
  bool release(std::int64_t received);

  // The receive buffer for a cap: pieces of about a quarter second's worth, between 16 KiB and
  // `largest`, so that the holds are short and even.
  static long bufferFor(std::int64_t maxBytesPerSecond, long largest);

 private:
  bool early(std::int64_t received) const;

  std::int64_t maxBytesPerSecond_;
  std::chrono::steady_clock::time_point start_;
  bool held_ = false;
};

}  // namespace HobraSdk
