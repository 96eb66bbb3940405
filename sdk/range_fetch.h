// HTTP range requests for pieces of one file at one address: each answer must be exactly the
// range asked (206 with that Content-Range), and every answer must give the file the same length,
// so pieces of a file that changed meanwhile are never put together. Redirects, protocols,
// certificates and the proxy are those of every other transfer (curl_handle.h).
// One fetcher is used by one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace HobraSdk {

// Receives the body of a range in order, piece by piece; false stops the transfer.
using RangeSink = std::function<bool(std::span<const std::uint8_t> piece)>;

enum class RangeOutcome {
  Done,     // the whole range arrived
  Refused,  // the server did not answer with exactly that range: it will not, asking again is no use
  Failed,   // the transfer broke off (or the sink stopped it); what arrived before stays delivered
};

class RangeFetcher {
 public:
  // fileBytes: the file's length when known already; otherwise the first answer tells it.
  explicit RangeFetcher(std::string url, std::optional<std::uint64_t> fileBytes = std::nullopt)
      : url_(std::move(url)), fileBytes_(fileBytes) {}

  const std::string& url() const { return url_; }
  // The file's length, as given or as the answers named it.
  std::optional<std::uint64_t> fileBytes() const { return fileBytes_; }

  // Bytes [first, first + count) into memory, within timeoutSeconds; nullopt with `why` set unless
  // the answer is exactly that range. count is at least 1.
  std::optional<std::vector<std::uint8_t>> fetch(std::uint64_t first, std::uint64_t count, long timeoutSeconds,
                                                 std::string& why);

  // Bytes [first, first + count) handed to `sink` as they arrive, with no limit on the whole
  // transfer's time: one that stalls (nothing for kStallSeconds) fails. `received` counts the
  // bytes the sink took. count is at least 1.
  RangeOutcome fetchTo(std::uint64_t first, std::uint64_t count, const RangeSink& sink, std::uint64_t& received,
                       std::string& why);

  static constexpr long kStallSeconds = 30;

 private:
  RangeOutcome perform(std::uint64_t first, std::uint64_t count, long timeoutSeconds, const RangeSink& sink,
                       std::uint64_t& received, std::string& why);

  std::string url_;
  std::optional<std::uint64_t> fileBytes_;
};

}  // namespace HobraSdk
