// Why a download is not moving, and when the downloader tries again by itself.
//
// classifyTransfer and classifyWriteError turn what libcurl and the system say into the few
// problems a player is told about; RetryBackoff spaces the retries of a failure that repeats.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace HobraSdk {

// Why the download is not moving, as the player is told it.
enum class DownloadProblem {
  SizeUnknown,     // the server gave no usable size for the archive
  ServerRefused,   // the server answered with an error status (httpStatus says which)
  Certificate,     // the server's certificate could not be verified
  Unreachable,     // no connection: the name does not resolve, refused, timed out, dropped
  BadRedirect,     // a redirect to something other than http or https, or too many of them
  DiskFull,        // the disk (or the player's quota) has no room for the next bytes
  NotEnoughRoom,   // before an attempt: the disk cannot hold what is still to come (neededBytes)
  FileUnwritable,  // the local file cannot be opened or written for another reason
};

struct DownloadFailure {
  DownloadProblem problem;
  long httpStatus = 0;             // the answer's status, when there was one
  std::string detail;              // libcurl's or the system's text, for the debug output
  std::chrono::seconds retryIn{};  // when the downloader tries again by itself
  // NotEnoughRoom: what the disk must hold, and what it has free for the player.
  std::int64_t neededBytes = 0;
  std::int64_t availableBytes = 0;
};

// A transfer that ended without the bytes it asked for: libcurl's result and the status of the
// last answer (0 when none came). Connection and certificate failures are told by libcurl's
// result; an answer that was complete but not the archive by its status.
DownloadProblem classifyTransfer(CURLcode result, long httpStatus);

// A local file that could not be opened or written, by the errno of the refusal.
DownloadProblem classifyWriteError(int error);

// The pause before each retry of a failure that repeats: 2 s, then twice the last, at most 60 s.
class RetryBackoff {
 public:
  static constexpr std::chrono::seconds kFirst{2};
  static constexpr std::chrono::seconds kLongest{60};

  std::chrono::seconds next();
  // The download moved again: the next failure waits kFirst.
  void reset() { next_ = kFirst; }

 private:
  std::chrono::seconds next_ = kFirst;
};

}  // namespace HobraSdk
