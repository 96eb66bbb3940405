// serveFile: a GET route on an HttpTestServer that serves a file with byte ranges and injected
// faults, as a download server for the downloader's tests and benchmark.
//
// The route counts its requests from 0 (a downloader's size probe is request 0) and answers
// request N as options.faults[N] says. The file is read on every request, never held in memory.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "tests/support/http_test_server.h"

namespace testing_support {

struct FileFault {
  enum class Kind {
    None,
    DropAfter,    // send `bytes` body bytes, then close the connection
    PauseAfter,   // send `bytes` body bytes, then HttpTestServer::pause(`pause`), then the rest
    ShortBody,    // announce and send only the first `bytes` bytes of the body: a clean, short answer
    ErrorStatus,  // answer `status` with a small HTML page
  };
  Kind kind = Kind::None;
  std::uint64_t bytes = 0;
  std::chrono::milliseconds pause{0};
  int status = 0;

  static FileFault dropAfter(std::uint64_t bytes) { return {Kind::DropAfter, bytes, {}, 0}; }
  static FileFault pauseAfter(std::uint64_t bytes, std::chrono::milliseconds pause) {
    return {Kind::PauseAfter, bytes, pause, 0};
  }
  static FileFault shortBody(std::uint64_t bytes) { return {Kind::ShortBody, bytes, {}, 0}; }
  static FileFault errorStatus(int status) { return {Kind::ErrorStatus, 0, {}, status}; }
};

struct FileRouteOptions {
  enum class RangeReply {
    Honoured,   // "Range: bytes=N-" or "bytes=N-M" gives 206 with Content-Range
    WholeFile,  // the Range header is ignored: 200 with the whole file
    Refused,    // a Range header gives 416
    FromStart,  // a Range header gives 206 with the whole file, its Content-Range starting at 0
  };
  RangeReply ranges = RangeReply::Honoured;
  bool sendLength = true;                   // false: chunked bodies, no Content-Length
  std::map<std::size_t, FileFault> faults;  // by request number
};

// Call before server.start().
void serveFile(HttpTestServer& server, const std::string& path, const std::filesystem::path& file,
               FileRouteOptions options = {});

}  // namespace testing_support
