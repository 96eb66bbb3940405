// DownloadTool: fetches an archive into a local file, resuming from whatever the file already
// holds, in attempts of a bounded time each until the file has the size the server announced.
//
// start() hands a copy of the tool to a detached worker thread; every callback runs on that
// worker (progress from inside libcurl's transfer loop). run() may also be called directly.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace HobraSdk {

// percent of the whole archive (0 to 100), archive size, bytes the file holds so far, average
// bytes per second of the current attempt.
using DownloadProgressCallback =
    std::function<void(double percent, double totalBytes, double doneBytes, double bytesPerSecond)>;
// Size of the local file when an attempt begins, and the archive's size.
using DownloadStartCallback = std::function<void(std::int64_t localSize, std::int64_t totalSize)>;
// The complete file's path.
using DownloadDoneCallback = std::function<void(std::string savePath)>;

// Why the download is not moving, as the player is told it.
enum class DownloadProblem {
  SizeUnknown,     // the server gave no usable size for the archive
  ServerRefused,   // the server answered with an error status (httpStatus says which)
  Certificate,     // the server's certificate could not be verified
  Unreachable,     // no connection: the name does not resolve, refused, timed out, dropped
  BadRedirect,     // a redirect to something other than http or https, or too many of them
  DiskFull,        // the disk (or the player's quota) has no room for the next bytes
  FileUnwritable,  // the local file cannot be opened or written for another reason
};

struct DownloadFailure {
  DownloadProblem problem;
  long httpStatus = 0;             // the answer's status, when there was one
  std::string detail;              // libcurl's or the system's text, for the debug output
  std::chrono::seconds retryIn{};  // when the downloader tries again by itself
};
// A failure the downloader will retry by itself after failure.retryIn; the download goes on.
using DownloadFailCallback = std::function<void(const DownloadFailure& failure)>;

class DownloadTool {
 public:
  static constexpr long kAttemptTimeoutSeconds = 30;

  // attemptTimeoutSeconds bounds each transfer attempt; the launcher uses the default.
  explicit DownloadTool(long attemptTimeoutSeconds = kAttemptTimeoutSeconds);

  // Runs run() on a detached worker thread that owns copies of the tool, url and savePath.
  void start(std::string url, std::string savePath);

  // Probes the archive's size, then repeats downloadOnce (500 ms apart) until the local file is
  // complete and calls doneCallback. Returns without any callback when the size is unusable.
  void run(const std::string& url, const std::string& savePath);

  // One attempt: reports the sizes, then transfers from the local file's end, writing each piece
  // straight to the file; it ends at the first write the file refuses, with a debug line naming
  // the error. True when the file holds the whole archive afterwards.
  bool downloadOnce(std::int64_t totalSize, long timeoutSeconds, const std::string& url, const std::string& savePath);

  // libcurl's transfer-information function; clientp is the DownloadTool.
  static int onProgress(void* clientp, curl_off_t expectedNow, curl_off_t receivedNow, curl_off_t uploadTotal,
                        curl_off_t uploadNow);

  DownloadProgressCallback progressCallback;
  DownloadStartCallback startCallback;
  DownloadDoneCallback doneCallback;
  DownloadFailCallback failCallback;

 private:
  CURL* curl = nullptr;  // the attempt in progress (owned by downloadOnce), read by onProgress
  std::int64_t totalSize = 0;
  std::int64_t localSize = 0;
  std::int64_t stored = 0;  // bytes the attempt in progress wrote into the file, read by onProgress
  long attemptTimeoutSeconds_;
};

}  // namespace HobraSdk
