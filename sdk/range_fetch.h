// HTTP range requests for pieces of one file at one address: each answer must be exactly the
// range asked (206 with that Content-Range), and every answer must give the file the same length,
// so pieces of a file that changed meanwhile are never put together. Redirects, protocols,
// certificates and the proxy are those of every other transfer (curl_handle.h).
// One fetcher is used by one thread at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace HobraSdk {

// Receives the body of a range in order, piece by piece; false stops the transfer for good.
using RangeSink = std::function<bool(std::span<const std::uint8_t> piece)>;

class RangeFetcher {
 public:
  // fileBytes: the file's length when known already; otherwise the first answer tells it.
  // attempts: how often a range whose transfer breaks off is asked, each time for what it still
  // lacks, after a short wait; an answer that is not the range asked is never asked again.
  explicit RangeFetcher(std::string url, std::optional<std::uint64_t> fileBytes = std::nullopt, int attempts = 1)
      : url_(std::move(url)), fileBytes_(fileBytes), attempts_(attempts) {}

  const std::string& url() const { return url_; }
  // The file's length, as given or as the answers named it.
  std::optional<std::uint64_t> fileBytes() const { return fileBytes_; }

  // Bytes [first, first + count) into memory, each request within timeoutSeconds; nullopt with
  // `why` set unless they all arrived. count is at least 1.
  std::optional<std::vector<std::uint8_t>> fetch(std::uint64_t first, std::uint64_t count, long timeoutSeconds,
                                                 std::string& why);

  // Bytes [first, first + count) handed to `sink` as they arrive, with no limit on a request's
  // whole time: one that stalls (nothing for kStallSeconds) breaks off. False with `why` set
  // unless they all arrived. count is at least 1.
  bool fetchTo(std::uint64_t first, std::uint64_t count, const RangeSink& sink, std::string& why);

  static constexpr long kStallSeconds = 30;
  static constexpr std::chrono::milliseconds kRetryPause{500};  // times the attempt that failed

 private:
  enum class Outcome { Done, Refused, BrokeOff, SinkStopped };

  bool transfer(std::uint64_t first, std::uint64_t count, long timeoutSeconds, const RangeSink& sink, std::string& why);
  Outcome perform(std::uint64_t first, std::uint64_t count, long timeoutSeconds, const RangeSink& sink,
                  std::uint64_t& received, std::string& why);

  std::string url_;
  std::optional<std::uint64_t> fileBytes_;
  int attempts_;
};

}  // namespace HobraSdk
