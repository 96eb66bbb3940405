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
#include <memory>
#include <optional>
#include <string>

#include "sdk/archive/arriving_file.h"
#include "sdk/download_failure.h"
#include "sdk/transfer_pace.h"

namespace HobraSdk {

// percent of the whole archive (0 to 100), archive size, bytes the file holds so far, average
// bytes per second of the current attempt.
using DownloadProgressCallback =
    std::function<void(double percent, double totalBytes, double doneBytes, double bytesPerSecond)>;
// Size of the local file when an attempt begins, and the archive's size.
using DownloadStartCallback = std::function<void(std::int64_t localSize, std::int64_t totalSize)>;
// The complete file's path.
using DownloadDoneCallback = std::function<void(std::string savePath)>;

// A failure the downloader will retry by itself after failure.retryIn; the download goes on.
using DownloadFailCallback = std::function<void(const DownloadFailure& failure)>;

// What a download is told before it fetches the archive's body.
struct BodyPlan {
  // What the disk must hold besides the archive's missing bytes (the room to unpack it, say),
  // asked before every attempt, which waits until the disk holds both: a reader that unpacks the
  // archive while it arrives needs less as it goes. None when unset.
  std::function<std::int64_t()> roomToKeep;
  // When set, told of every byte the file takes (from what it holds already on), cancelled when
  // the file must start again from zero, and finished once doneCallback has returned: a reader
  // may unpack the archive while it arrives.
  std::shared_ptr<arc7z::ArrivingFile> arrival;
};

// How a download treats the player's machine.
struct DownloadOptions {
  // Asked with the archive's address and size after the size probe, unless the local file is
  // already complete, and again each time the file had to start again from zero (the server's file
  // may have changed: its size is probed again first).
  std::function<BodyPlan(const std::string& url, std::int64_t archiveBytes)> beforeBody;
  // The most bytes a second the download takes from the network; 0 for no limit.
  std::int64_t maxBytesPerSecond = 0;
};

class DownloadTool {
 public:
  static constexpr long kAttemptTimeoutSeconds = 30;
  // How often a disk without room is looked at again.
  static constexpr std::chrono::seconds kRoomCheckInterval{5};

  // attemptTimeoutSeconds bounds each transfer attempt; the launcher uses the default.
  explicit DownloadTool(long attemptTimeoutSeconds = kAttemptTimeoutSeconds);

  // Runs run() on a detached worker thread that owns copies of the tool, url and savePath.
  void start(std::string url, std::string savePath);

  // Probes the archive's size until the server gives a usable one, then repeats downloadOnce
  // until the local file is complete and calls doneCallback. Never returns before that: every
  // failure is reported through failCallback and retried after failure.retryIn (backing off
  // from 2 s to 60 s while it repeats); an attempt that stored bytes before it ended is retried
  // after 500 ms without a report, and starts the backoff afresh; a file that must start again
  // from zero has its size probed again and options.beforeBody asked again. Before each attempt
  // the disk must have room for the rest of the archive and the plan's roomToKeep: while it has
  // not, that is reported (NotEnoughRoom) and looked at again every kRoomCheckInterval.
  void run(const std::string& url, const std::string& savePath);

  // One attempt: reports the sizes, then transfers from the local file's end (following
  // redirects from url), writing each piece straight to the file; it ends at the first write the
  // file refuses, with a debug line naming the error, and never writes an answer that does not
  // continue the file. True when the file holds the whole archive afterwards.
  bool downloadOnce(std::int64_t totalSize, long timeoutSeconds, const std::string& url, const std::string& savePath);

  // libcurl's transfer-information function; clientp is the DownloadTool.
  static int onProgress(void* clientp, curl_off_t expectedNow, curl_off_t receivedNow, curl_off_t uploadTotal,
                        curl_off_t uploadNow);

  DownloadProgressCallback progressCallback;
  DownloadStartCallback startCallback;
  DownloadDoneCallback doneCallback;
  DownloadFailCallback failCallback;
  DownloadOptions options;

 private:
  // What the last downloadOnce that returned false stored, and why it stopped short: no failure
  // when it stored bytes and only ran out of time or connection, or when it emptied a file that
  // could not be resumed so that the next attempt starts from zero (restarted).
  struct AttemptOutcome {
    std::int64_t storedBytes = 0;
    std::optional<DownloadFailure> failure;
    bool restarted = false;
  };

  // The archive's size, asking again (after a report and a pause) until the server gives one.
  std::int64_t probeUntilKnown(const std::string& url);
  // Tells failCallback and waits for the retry, after the backoff's next pause.
  void reportAndWait(DownloadFailure failure);
  // Asks options.beforeBody for a download that still lacks bytes (no plan for a complete one).
  void askBeforeBody(const std::string& url, std::int64_t totalSize, const std::string& savePath);
  // Empties a file that cannot be resumed and calls off its arrival: the next attempt starts from zero.
  void startAgain(int fd, const std::string& savePath);
  // Returns once the disk savePath is on has room for the archive's missing bytes and the room
  // to keep, or when the free space cannot be read (a write will tell).
  void waitForRoom(std::int64_t totalSize, const std::string& savePath);

  CURL* curl_ = nullptr;  // the attempt in progress (owned by downloadOnce), read by onProgress
  std::int64_t totalSize_ = 0;
  std::int64_t localSize_ = 0;
  std::int64_t stored_ = 0;  // bytes the attempt in progress wrote into the file, read by onProgress
  TransferPace pace_;        // the attempt's speed cap: held back by the write function, released by onProgress
  long attemptTimeoutSeconds_;
  AttemptOutcome lastAttempt_;
  BodyPlan plan_;  // options.beforeBody's answer for this download
  RetryBackoff backoff_;
};

}  // namespace HobraSdk
