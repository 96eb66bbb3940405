#include "sdk/range_fetch.h"

#include <string_view>
#include <thread>

#include "sdk/content_range.h"
#include "sdk/curl_handle.h"

namespace HobraSdk {
namespace {

// Large pieces from libcurl for long ranges: one write per piece, not one per 16 KiB.
constexpr long kReceiveBufferBytes = 512 * 1024;

// One range answer as the header and write functions see it.
struct Answer {
  CURL* curl;
  std::uint64_t first;
  std::uint64_t count;
  const RangeSink* sink;
  std::optional<std::uint64_t> fileBytes;  // the length every answer must name, when known
  std::optional<ContentRange> range{};     // the answer's Content-Range, if it had one
  std::optional<std::uint64_t> length{};   // the file's length that Content-Range names
  std::uint64_t received = 0;
  bool refused = false;  // not the range asked for: the transfer was stopped
  bool sinkStopped = false;

  bool isTheRangeAsked() const {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return status == 206 && range && range->first == static_cast<std::int64_t>(first) &&
           range->last == static_cast<std::int64_t>(first + count - 1) && !otherLength();
  }
  // The answer names another length than the file had: it changed between requests.
  bool otherLength() const { return length && fileBytes && *length != *fileBytes; }
};

size_t readRangeHeader(char* data, size_t size, size_t count, void* userdata) {
  auto& answer = *static_cast<Answer*>(userdata);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {  // a new answer begins (after a redirect)
    answer.range.reset();
    answer.length.reset();
  } else if (auto range = parseContentRange(line)) {
    answer.range = range;
    if (range->length) answer.length = static_cast<std::uint64_t>(*range->length);
  }
  return size * count;
}

// Takes the body of the range asked for only, and never more bytes than it has: anything else
// (a whole archive sent for a range, say) stops the transfer at its first piece.
size_t takeRange(char* data, size_t size, size_t count, void* userdata) {
  auto& answer = *static_cast<Answer*>(userdata);
  const size_t length = size * count;
  if (!answer.isTheRangeAsked() || length > answer.count - answer.received) {
    answer.refused = true;
    return 0;
  }
  if (!(*answer.sink)(std::span(reinterpret_cast<const std::uint8_t*>(data), length))) {
    answer.sinkStopped = true;
    return 0;
  }
  answer.received += length;
  return length;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> RangeFetcher::fetch(std::uint64_t first, std::uint64_t count,
                                                             long timeoutSeconds, std::string& why) {
  std::vector<std::uint8_t> bytes;
  const RangeSink keep = [&](std::span<const std::uint8_t> piece) {
    bytes.insert(bytes.end(), piece.begin(), piece.end());
    return true;
  };
  if (!transfer(first, count, timeoutSeconds, keep, why)) return std::nullopt;
  return bytes;
}

bool RangeFetcher::fetchTo(std::uint64_t first, std::uint64_t count, const RangeSink& sink, std::string& why) {
  return transfer(first, count, 0, sink, why);
}

bool RangeFetcher::transfer(std::uint64_t first, std::uint64_t count, long timeoutSeconds, const RangeSink& sink,
                            std::string& why) {
  for (int attempt = 1;; ++attempt) {
    std::uint64_t received = 0;
    const Outcome outcome = perform(first, count, timeoutSeconds, sink, received, why);
    if (outcome == Outcome::Done) return true;
    if (outcome != Outcome::BrokeOff || attempt >= attempts_ || received >= count) return false;
    first += received;
    count -= received;
    std::this_thread::sleep_for(kRetryPause * attempt);
  }
}

RangeFetcher::Outcome RangeFetcher::perform(std::uint64_t first, std::uint64_t count, long timeoutSeconds,
                                            const RangeSink& sink, std::uint64_t& received, std::string& why) {
  received = 0;
  CurlEasy curl = makeCurlEasy();
  if (!curl) {
    why = curl_easy_strerror(CURLE_FAILED_INIT);
    return Outcome::BrokeOff;
  }
  Answer answer{.curl = curl.get(), .first = first, .count = count, .sink = &sink, .fileBytes = fileBytes_};
  const std::string range = std::to_string(first) + "-" + std::to_string(first + count - 1);
  char errorText[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(curl.get(), CURLOPT_URL, url_.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_RANGE, range.c_str());
  if (timeoutSeconds > 0) {
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, timeoutSeconds);
  } else {
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    curl_easy_setopt(curl.get(), CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
  }
  curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, readRangeHeader);
  curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &answer);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, takeRange);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, errorText);
  followRedirects(curl.get());
  const CURLcode result = curl_easy_perform(curl.get());
  received = answer.received;

  if (answer.refused || (result == CURLE_OK && (answer.received != count || !answer.isTheRangeAsked()))) {
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    why = "服务器未按范围应答 " + range + "（HTTP " + std::to_string(status) + "）";
    if (answer.otherLength()) why += "：文件长度 " + std::to_string(*answer.length);
    return Outcome::Refused;
  }
  if (!fileBytes_) fileBytes_ = answer.length;
  if (answer.sinkStopped) {
    return Outcome::SinkStopped;  // the sink said why
  }
  if (result != CURLE_OK) {
    why = *errorText ? errorText : curl_easy_strerror(result);
    return Outcome::BrokeOff;
  }
  return Outcome::Done;
}

}  // namespace HobraSdk
