#include "sdk/archive_header_fetch.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/kernel/debug_output.h"
#include "sdk/archive/arc7z_library.h"
#include "sdk/archive/arc_exception.h"
#include "sdk/archive/archive_header.h"
#include "sdk/archive/header_unpacked_size.h"
#include "sdk/content_range.h"
#include "sdk/curl_handle.h"

namespace HobraSdk {
namespace {

// One range answer as the header and write functions see it.
struct RangeSink {
  CURL* curl;
  std::uint64_t first;
  std::uint64_t count;
  std::optional<ContentRange> range;  // the answer's Content-Range, if it had one
  std::vector<std::uint8_t> bytes;
  bool refused = false;  // not the range asked for: the transfer was stopped

  bool isTheRangeAsked() const {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return status == 206 && range && range->first == static_cast<std::int64_t>(first) &&
           range->last == static_cast<std::int64_t>(first + count - 1);
  }
};

size_t readRangeHeader(char* data, size_t size, size_t count, void* userdata) {
  auto& sink = *static_cast<RangeSink*>(userdata);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) sink.range.reset();  // a new answer begins (after a redirect)
  else if (auto range = parseContentRange(line)) sink.range = range;
  return size * count;
}

// Takes the body of the range asked for only, and never more bytes than it has: anything else
// (a whole archive sent for a range, say) stops the transfer at its first piece.
size_t takeRange(char* data, size_t size, size_t count, void* userdata) {
  auto& sink = *static_cast<RangeSink*>(userdata);
  const size_t length = size * count;
  if (!sink.isTheRangeAsked() || length > sink.count - sink.bytes.size()) {
    sink.refused = true;
    return 0;
  }
  sink.bytes.insert(sink.bytes.end(), data, data + length);
  return length;
}

// Bytes [first, first + count) of url by one range request, following redirects; nullopt with
// `why` set unless the answer is exactly that range. count is at least 1.
std::optional<std::vector<std::uint8_t>> fetchRange(const std::string& url, std::uint64_t first, std::uint64_t count,
                                                    std::string& why) {
  CurlEasy curl = makeCurlEasy();
  if (!curl) {
    why = curl_easy_strerror(CURLE_FAILED_INIT);
    return std::nullopt;
  }
  RangeSink sink{curl.get(), first, count, std::nullopt, {}, false};
  const std::string range = std::to_string(first) + "-" + std::to_string(first + count - 1);
  char errorText[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_RANGE, range.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, kHeaderFetchTimeoutSeconds);
  curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, readRangeHeader);
  curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &sink);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, takeRange);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, errorText);
  followRedirects(curl.get());
  const CURLcode result = curl_easy_perform(curl.get());
  if (sink.refused || (result == CURLE_OK && (sink.bytes.size() != count || !sink.isTheRangeAsked()))) {
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    why = "服务器未按范围应答 " + range + "（HTTP " + std::to_string(status) + "）";
    return std::nullopt;
  }
  if (result != CURLE_OK) {
    why = *errorText ? errorText : curl_easy_strerror(result);
    return std::nullopt;
  }
  return std::move(sink.bytes);
}

std::optional<std::uint64_t> readUnpackedSize(const std::wstring& libraryPath, const std::string& url,
                                              std::uint64_t archiveBytes, const std::string& unpackFolder,
                                              std::string& why) {
  std::optional<std::vector<std::uint8_t>> start =
      fetchRange(url, 0, std::min<std::uint64_t>(arc7z::kStartHeaderBytes, archiveBytes), why);
  if (!start) return std::nullopt;
  const std::optional<arc7z::EndHeaderPlace> place = arc7z::ReadStartHeader(*start, archiveBytes, why);
  if (!place) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> end = fetchRange(url, place->span.offset, place->span.size, why);
  if (!end || !arc7z::EndHeaderIntact(*end, *place, why)) return std::nullopt;
  const std::optional<std::vector<arc7z::ArchiveSpan>> streams = arc7z::PackedHeaderStreams(*end, *place, why);
  if (!streams) return std::nullopt;

  std::vector<arc7z::ArchivePiece> pieces;
  pieces.push_back({0, std::move(*start)});
  pieces.push_back({place->span.offset, std::move(*end)});
  for (const arc7z::ArchiveSpan& span : *streams) {
    std::optional<std::vector<std::uint8_t>> packed = fetchRange(url, span.offset, span.size, why);
    if (!packed) return std::nullopt;
    pieces.push_back({span.offset, std::move(*packed)});
  }
  try {
    const arc7z::Arc7zLibrary library(libraryPath);
    return arc7z::UnpackedSizeFromPieces(library, archiveBytes, std::move(pieces), unpackFolder, why);
  } catch (const arc7z::ArcException& error) {
    why = error.what();
    return std::nullopt;
  }
}

}  // namespace

std::optional<std::uint64_t> unpackedSizeByRange(const std::wstring& libraryPath, const std::string& url,
                                                 std::int64_t archiveBytes, const std::string& unpackFolder) {
  std::string why = "压缩包大小未知";
  std::optional<std::uint64_t> size;
  if (archiveBytes > 0) size = readUnpackedSize(libraryPath, url, static_cast<std::uint64_t>(archiveBytes), unpackFolder, why);
  if (!size) OutputDebugStringA(("无法读取压缩包头：" + why).c_str());
  else OutputDebugStringA(("解压所需空间：" + std::to_string(*size)).c_str());
  return size;
}

}  // namespace HobraSdk
