#include "sdk/download_tool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/kernel/debug_output.h"
#include "platform/kernel/private_folder.h"
#include "sdk/content_range.h"
#include "sdk/curl_handle.h"
#include "sdk/disk_room.h"
#include "sdk/download_failure.h"
#include "sdk/download_speed.h"
#include "sdk/transfer_pace.h"

namespace HobraSdk {
namespace {

constexpr auto kRetryPause = std::chrono::milliseconds(500);
// Large pieces from libcurl: one write to the file and one progress report per piece, not one
// per 16 KiB.
constexpr long kReceiveBufferBytes = 512 * 1024;

// What the last transfer of a handle did: its final answer's status and libcurl's words for the
// result.
DownloadFailure failureOf(CURL* handle, CURLcode result, const char* errorText) {
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  return {classifyTransfer(result, status), status, *errorText ? errorText : curl_easy_strerror(result)};
}

// The local file refused to be opened or written, with errno `error`.
DownloadFailure fileFailure(int error, const std::string& savePath) {
  return {classifyWriteError(error), 0, savePath + ": " + std::strerror(error)};
}

struct ProbedSize {
  std::int64_t size = -1;
  std::optional<DownloadFailure> failure;  // set when size is not usable
};

// The archive's size from the headers of a GET whose body is not read, following redirects.
// No usable size: a failed request, an error status (its length is an error page's), no length
// or a length of 0.
ProbedSize probeArchiveSize(const std::string& url) {
  CurlEasy curl = makeCurlEasy();
  if (!curl) {
    OutputDebugStringA(curl_easy_strerror(CURLE_FAILED_INIT));
    return {-1, DownloadFailure{DownloadProblem::Unreachable, 0, curl_easy_strerror(CURLE_FAILED_INIT)}};
  }
  char errorText[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, "GET");
  curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, errorText);
  followRedirects(curl.get());
  const CURLcode result = curl_easy_perform(curl.get());
  OutputDebugStringA(curl_easy_strerror(result));

  DownloadFailure failure = failureOf(curl.get(), result, errorText);
  if (result != CURLE_OK || failure.httpStatus < 200 || failure.httpStatus > 299) return {-1, failure};
  curl_off_t length = -1;
  curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  if (length <= 0) {
    failure.problem = DownloadProblem::SizeUnknown;
    failure.detail = length == 0 ? "Content-Length: 0" : "no Content-Length";
    return {length, failure};  // the debug line shows what the server said: 0, or -1 for nothing
  }
  return {length, std::nullopt};
}

// What the disk of savePath must still hold for a download of `total` bytes: the bytes the file
// lacks, and the room to keep unless the file is complete.
std::int64_t roomNeeded(std::int64_t total, const std::string& savePath, std::int64_t roomToKeep) {
  std::error_code error;
  std::int64_t held = static_cast<std::int64_t>(std::filesystem::file_size(savePath, error));
  if (error || held > total) held = 0;  // a file longer than the archive is started again
  if (held == total) return 0;          // complete: the attempt only confirms it
  const std::int64_t missing = total - held;
  const std::int64_t keep = std::max<std::int64_t>(roomToKeep, 0);
  // The room to keep may come from an archive's header: a sum too large to hold stays the largest.
  return keep > std::numeric_limits<std::int64_t>::max() - missing ? std::numeric_limits<std::int64_t>::max()
                                                                   : missing + keep;
}

// The local file, open for appending while an attempt runs: never through a link, and only in a
// folder that nobody else can write to.
class LocalFile {
 public:
  explicit LocalFile(const std::string& path)
      : fd_(platform::OpenInPrivateFolder(path, O_WRONLY | O_CREAT | O_APPEND, 0666)) {}
  ~LocalFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  LocalFile(const LocalFile&) = delete;
  LocalFile& operator=(const LocalFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

std::int64_t fileSize(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 ? info.st_size : -1;
}

// Empties a local file that cannot be resumed, so the next transfer starts from byte zero
// instead of appending to bytes that do not belong before it.
void discardContents(int fd, const std::string& savePath) {
  OutputDebugStringA(("本地文件无法续传，从头下载：" + savePath).c_str());
  if (ftruncate(fd, 0) != 0) OutputDebugStringA(("无法访问文件：" + savePath).c_str());
}

// One attempt as the write and header functions see it: the file, where the attempt began, what
// the server answered, and what the file took.
struct AttemptSink {
  int fd;
  CURL* curl;
  std::int64_t local;                 // the file's size when the attempt began: the byte asked for first
  std::int64_t total;                 // the archive's announced size: the file never grows past it
  std::optional<ContentRange> range;  // the answer's Content-Range, if it had one
  enum class Verdict { Unchecked, Accepted, Refused } verdict = Verdict::Unchecked;
  std::int64_t& stored;          // bytes written into the file by this attempt (the tool's, for its progress)
  TransferPace& pace;            // the player's speed cap (the tool's, for its progress function to release)
  arc7z::ArrivingFile* arrival;  // told of every byte the file takes, when someone reads it as it grows
  int writeError = 0;            // errno of the write that failed, 0 while none did
  bool overran = false;          // the server sent more than the announced size

  // The answer continues the file: the whole file for a fresh one, else a range from its end of
  // a file of the archive's length (one of another length is another file).
  bool continuesTheFile() const {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (local == 0) return status == 200;
    return status == 206 && rangeContinues();
  }
  bool rangeContinues() const { return range && range->first == local && (!range->length || *range->length == total); }
};

size_t readHeader(char* data, size_t size, size_t count, void* userdata) {
  auto& sink = *static_cast<AttemptSink*>(userdata);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/"))
    sink.range.reset();  // a new answer begins
  else if (auto range = parseContentRange(line))
    sink.range = range;
  return size * count;
}

// Writes straight to the file, so that the progress counts only stored bytes and the attempt
// ends at the first write the file refuses (a full disk, say), not a buffer's length later.
size_t writeToFile(char* data, size_t size, size_t count, void* userdata) {
  auto& sink = *static_cast<AttemptSink*>(userdata);
  if (sink.verdict == AttemptSink::Verdict::Unchecked)
    sink.verdict = sink.continuesTheFile() ? AttemptSink::Verdict::Accepted : AttemptSink::Verdict::Refused;
  // An error page, or a whole file sent for a range, would corrupt the archive: refusing it
  // fails the attempt and leaves the file as it was.
  if (sink.verdict == AttemptSink::Verdict::Refused) return 0;
  if (sink.pace.holdBack(sink.stored)) return CURL_WRITEFUNC_PAUSE;  // offered again once released
  // Bytes past the announced size would only fill the disk: the file takes what fits and the
  // shortened count ends the attempt.
  const auto room = static_cast<std::uint64_t>(std::max<std::int64_t>(sink.total - sink.local - sink.stored, 0));
  const size_t wanted = static_cast<size_t>(std::min<std::uint64_t>(size * count, room));
  if (wanted < size * count) sink.overran = true;
  size_t written = 0;
  while (written < wanted) {
    const ssize_t n = ::write(sink.fd, data + written, wanted - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      sink.writeError = n < 0 ? errno : ENOSPC;
      break;
    }
    written += static_cast<size_t>(n);
    sink.stored += n;
  }
  if (sink.arrival && written > 0) sink.arrival->arrived(static_cast<std::uint64_t>(sink.local + sink.stored));
  return written;
}

}  // namespace

DownloadTool::DownloadTool(long attemptTimeoutSeconds) : attemptTimeoutSeconds_(attemptTimeoutSeconds) {}

void DownloadTool::start(std::string url, std::string savePath) {
  std::thread([tool = *this, url = std::move(url), savePath = std::move(savePath)]() mutable {
    tool.run(url, savePath);
  }).detach();
}

void DownloadTool::run(const std::string& url, const std::string& savePath) {
  std::int64_t size = probeUntilKnown(url);
  askBeforeBody(url, size, savePath);
  for (;;) {
    waitForRoom(size, savePath);
    if (downloadOnce(size, attemptTimeoutSeconds_, url, savePath)) break;
    // Bytes stored: the download moves (a long archive comes as a chain of timed attempts).
    if (lastAttempt_.storedBytes > 0) backoff_.reset();
    if (lastAttempt_.failure)
      reportAndWait(*lastAttempt_.failure);
    else
      std::this_thread::sleep_for(kRetryPause);
    // A file started again from zero may be another one now: its size and header are asked afresh.
    if (lastAttempt_.restarted) {
      size = probeUntilKnown(url);
      askBeforeBody(url, size, savePath);
    }
  }
  if (doneCallback) doneCallback(savePath);
  if (plan_.arrival) plan_.arrival->finish();
}

std::int64_t DownloadTool::probeUntilKnown(const std::string& url) {
  for (;;) {
    ProbedSize probed = probeArchiveSize(url);
    OutputDebugStringA(("需要下载文件总大小：" + std::to_string(probed.size)).c_str());
    if (!probed.failure) return probed.size;
    reportAndWait(std::move(*probed.failure));
  }
}

void DownloadTool::reportAndWait(DownloadFailure failure) {
  failure.retryIn = backoff_.next();
  if (failCallback) failCallback(failure);
  std::this_thread::sleep_for(failure.retryIn);
}

void DownloadTool::askBeforeBody(const std::string& url, std::int64_t total, const std::string& savePath) {
  plan_ = {};
  if (!options.beforeBody) return;
  std::error_code error;
  if (std::filesystem::file_size(savePath, error) == static_cast<std::uintmax_t>(total) && !error) return;
  plan_ = options.beforeBody(url, total);
}

void DownloadTool::startAgain(int fd, const std::string& savePath) {
  // Readers stop before the bytes they wait for are taken away.
  if (plan_.arrival) plan_.arrival->cancel();
  discardContents(fd, savePath);
  lastAttempt_.restarted = true;
}

void DownloadTool::waitForRoom(std::int64_t total, const std::string& savePath) {
  waitForRoomOnDisk(
      std::filesystem::path(savePath).parent_path(),
      [&] { return roomNeeded(total, savePath, plan_.roomToKeep ? plan_.roomToKeep() : 0); },
      [&](std::int64_t needed, std::int64_t available) {
        DownloadFailure failure{DownloadProblem::NotEnoughRoom, 0, savePath, kRoomCheckInterval};
        failure.neededBytes = needed;
        failure.availableBytes = available;
        if (failCallback) failCallback(failure);
      },
      kRoomCheckInterval);
}

bool DownloadTool::downloadOnce(std::int64_t total, long timeoutSeconds, const std::string& url,
                                const std::string& savePath) {
  lastAttempt_ = {};
  const LocalFile file(savePath);  // created when missing, appended to when present
  const int fd = file.fd();
  if (fd < 0) {
    const int error = errno;
    OutputDebugStringA(("无法访问文件：" + savePath).c_str());
    lastAttempt_.failure = fileFailure(error, savePath);
    return false;
  }

  std::int64_t local = fileSize(fd);
  if (local > total) {
    discardContents(fd, savePath);
    local = fileSize(fd);
  }
  OutputDebugStringA(("本地已下载文件大小：" + std::to_string(local)).c_str());
  if (plan_.arrival) plan_.arrival->arrived(static_cast<std::uint64_t>(local));
  if (startCallback) startCallback(local, total);
  if (local == total) return true;

  CurlEasy handle = makeCurlEasy();
  if (!handle) {
    lastAttempt_.failure = DownloadFailure{DownloadProblem::Unreachable, 0, curl_easy_strerror(CURLE_FAILED_INIT)};
    return false;
  }
  stored_ = 0;
  char errorText[CURL_ERROR_SIZE] = "";
  pace_ = TransferPace(options.maxBytesPerSecond);
  AttemptSink sink{fd,    handle.get(),       local, total, std::nullopt, AttemptSink::Verdict::Unchecked, stored_,
                   pace_, plan_.arrival.get()};
  curl_easy_setopt(handle.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle.get(), CURLOPT_TIMEOUT, timeoutSeconds);
  curl_easy_setopt(handle.get(), CURLOPT_HEADERFUNCTION, readHeader);
  curl_easy_setopt(handle.get(), CURLOPT_HEADERDATA, &sink);
  curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, writeToFile);
  curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(handle.get(), CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(local > 0 ? local : 0));
  curl_easy_setopt(handle.get(), CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle.get(), CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(handle.get(), CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(handle.get(), CURLOPT_BUFFERSIZE,
                   TransferPace::bufferFor(options.maxBytesPerSecond, kReceiveBufferBytes));
  curl_easy_setopt(handle.get(), CURLOPT_ERRORBUFFER, errorText);
  followRedirects(handle.get());

  curl_ = handle.get();
  localSize_ = local;
  totalSize_ = total;
  const CURLcode result = curl_easy_perform(handle.get());
  curl_ = nullptr;
  lastAttempt_.storedBytes = stored_;

  if (sink.writeError != 0) {
    OutputDebugStringA(("写入文件失败：" + savePath + "：" + std::strerror(sink.writeError)).c_str());
    lastAttempt_.failure = fileFailure(sink.writeError, savePath);
  }
  // A server that answers a range with the whole file, with another range (libcurl then stops
  // before the body), with a range of a file of another length (the server's file changed) or
  // with a range error cannot continue this file: start it again from zero rather than asking for
  // the same range for ever. Other errors keep the file for the next attempt.
  long status = 0;
  curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status);
  if (local > 0 && (status == 200 || status == 416 || (status == 206 && !sink.rangeContinues()))) {
    startAgain(fd, savePath);
    return false;  // the next attempt, from zero, is the remedy: only a failed write is reported
  }
  // A longer answer than announced is not the archive: the next attempt starts again from zero.
  if (sink.overran) {
    startAgain(fd, savePath);
    return false;
  }

  // A transfer that ended cleanly but short of the announced size is not complete.
  const bool complete = result == CURLE_OK && fileSize(fd) == total;
  // Nothing stored and no disk to blame: the connection or the server is why.
  if (!complete && stored_ == 0 && !lastAttempt_.failure)
    lastAttempt_.failure = failureOf(handle.get(), result, errorText);
  return complete;
}

int DownloadTool::onProgress(void* clientp, curl_off_t expectedNow, curl_off_t, curl_off_t, curl_off_t) {
  auto& tool = *static_cast<DownloadTool*>(clientp);
  if (tool.pace_.release(tool.stored_)) curl_easy_pause(tool.curl_, CURLPAUSE_CONT);
  curl_off_t speed = 0;
  curl_easy_getinfo(tool.curl_, CURLINFO_SPEED_DOWNLOAD_T, &speed);

  if (tool.progressCallback && expectedNow != 0) {
    // The bytes held before this attempt count too, so percent runs from the resume point to
    // 100. Counted from what the file took, the figures hold whatever length the server
    // announces (for a truthful server they equal its remaining length plus what arrived).
    const double total = tool.totalSize_;
    const double done = static_cast<double>(tool.localSize_ + tool.stored_);
    tool.progressCallback(std::clamp(done / total * 100.0, 0.0, 100.0), total, done, static_cast<double>(speed));
  }
  OutputDebugStringA(formatDownloadSpeed(static_cast<double>(speed)).c_str());
  return 0;
}

}  // namespace HobraSdk
