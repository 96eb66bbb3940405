#include "sdk/download_tool.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <thread>

#include "platform/kernel/debug_output.h"
#include "sdk/curl_handle.h"
#include "sdk/download_speed.h"

namespace HobraSdk {
namespace {

constexpr auto kRetryPause = std::chrono::milliseconds(500);
// libcurl hands over the body in pieces of 16 KiB or less, rarely aligned to the stream
// buffer; a large buffer turns them into few large writes.
constexpr std::size_t kFileBufferBytes = 1 << 20;

struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileClose>;

// The archive's size from the headers of a GET whose body is not read, or -1 when there is no
// usable size: a failed request, no length, an error status (its length is an error page's),
// or 2 GiB and more.
std::int32_t probeArchiveSize(const std::string& url) {
  CurlEasy curl = makeCurlEasy();
  if (!curl) {
    OutputDebugStringA(curl_easy_strerror(CURLE_FAILED_INIT));
    return -1;
  }
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, "GET");
  curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
  const CURLcode result = curl_easy_perform(curl.get());
  OutputDebugStringA(curl_easy_strerror(result));
  if (result != CURLE_OK) return -1;

  curl_off_t length = -1;
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) return -1;
  if (length > std::numeric_limits<std::int32_t>::max()) return -1;
  return static_cast<std::int32_t>(length);
}

std::int64_t fileSize(std::FILE* file) {
  std::fflush(file);
  struct stat info {};
  return fstat(fileno(file), &info) == 0 ? info.st_size : -1;
}

// Empties a local file that cannot be resumed, so the next transfer starts from byte zero
// instead of appending to bytes that do not belong before it.
void discardContents(std::FILE* file, const std::string& savePath) {
  OutputDebugStringA(("本地文件无法续传，从头下载：" + savePath).c_str());
  std::fflush(file);
  if (ftruncate(fileno(file), 0) != 0) OutputDebugStringA(("无法访问文件：" + savePath).c_str());
}

// The write function's view of an attempt: only the bytes that were asked for go into the file.
struct AttemptSink {
  std::FILE* file;
  CURL* curl;
  bool resumed;
  enum class Verdict { Unchecked, Accepted, Refused } verdict = Verdict::Unchecked;
};

size_t writeToFile(char* data, size_t size, size_t count, void* userdata) {
  auto& sink = *static_cast<AttemptSink*>(userdata);
  if (sink.verdict == AttemptSink::Verdict::Unchecked) {
    long status = 0;
    curl_easy_getinfo(sink.curl, CURLINFO_RESPONSE_CODE, &status);
    sink.verdict = status == (sink.resumed ? 206 : 200) ? AttemptSink::Verdict::Accepted
                                                         : AttemptSink::Verdict::Refused;
  }
  // An error page, or a whole file sent for a range, would corrupt the archive: refusing it
  // fails the attempt and leaves the file as it was.
  if (sink.verdict == AttemptSink::Verdict::Refused) return 0;
  return std::fwrite(data, 1, size * count, sink.file);
}

size_t discardHeader(char*, size_t size, size_t count, void*) { return size * count; }

}  // namespace

DownloadTool::DownloadTool(long attemptTimeoutSeconds) : attemptTimeoutSeconds_(attemptTimeoutSeconds) {}

void DownloadTool::start(std::string url, std::string savePath) {
  std::thread([tool = *this, url = std::move(url), savePath = std::move(savePath)]() mutable {
    tool.run(url, savePath);
  }).detach();
}

void DownloadTool::run(const std::string& url, const std::string& savePath) {
  const std::int32_t size = probeArchiveSize(url);
  OutputDebugStringA(("需要下载文件总大小：" + std::to_string(size)).c_str());
  if (size <= 0) return;

  while (!downloadOnce(size, attemptTimeoutSeconds_, url, savePath)) std::this_thread::sleep_for(kRetryPause);
  if (doneCallback) doneCallback(savePath);
}

bool DownloadTool::downloadOnce(std::int32_t total, long timeoutSeconds, const std::string& url,
                                const std::string& savePath) {
  std::error_code error;
  const bool exists = std::filesystem::exists(savePath, error);
  const auto fileBuffer = std::make_unique_for_overwrite<char[]>(kFileBufferBytes);  // outlives the stream
  UniqueFile file(std::fopen(savePath.c_str(), exists ? "ab+" : "wb"));
  if (!file) {
    OutputDebugStringA(("无法访问文件：" + savePath).c_str());
    return false;
  }
  std::setvbuf(file.get(), fileBuffer.get(), _IOFBF, kFileBufferBytes);

  std::int64_t local = fileSize(file.get());
  if (local > total) {
    discardContents(file.get(), savePath);
    local = fileSize(file.get());
  }
  OutputDebugStringA(("本地已下载文件大小：" + std::to_string(local)).c_str());
  if (startCallback) startCallback(static_cast<std::int32_t>(local), total);
  if (local == total) return true;

  CurlEasy handle = makeCurlEasy();
  if (!handle) return false;
  AttemptSink sink{file.get(), handle.get(), local > 0};
  curl_easy_setopt(handle.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle.get(), CURLOPT_TIMEOUT, timeoutSeconds);
  curl_easy_setopt(handle.get(), CURLOPT_HEADERFUNCTION, discardHeader);
  curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, writeToFile);
  curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(handle.get(), CURLOPT_RESUME_FROM, static_cast<long>(local > 0 ? local : 0));
  curl_easy_setopt(handle.get(), CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle.get(), CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(handle.get(), CURLOPT_XFERINFODATA, this);

  curl = handle.get();
  localSize = static_cast<std::int32_t>(local);
  totalSize = total;
  const CURLcode result = curl_easy_perform(handle.get());
  curl = nullptr;

  // A server that answers a range with the whole file (libcurl then stops before the body) or
  // with a range error cannot continue this file: start it again from zero rather than asking
  // for the same range for ever. Other errors keep the file for the next attempt.
  long status = 0;
  curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status);
  if (local > 0 && (status == 200 || status == 416)) discardContents(file.get(), savePath);

  // A transfer that ended cleanly but short (or long) of the announced size is not complete.
  return result == CURLE_OK && fileSize(file.get()) == total;
}

int DownloadTool::onProgress(void* clientp, curl_off_t expectedNow, curl_off_t receivedNow, curl_off_t, curl_off_t) {
  auto& tool = *static_cast<DownloadTool*>(clientp);
  curl_off_t speed = 0;
  curl_easy_getinfo(tool.curl, CURLINFO_SPEED_DOWNLOAD_T, &speed);

  if (tool.progressCallback && expectedNow != 0) {
    // A resumed request announces only the remaining bytes, so the bytes held before this
    // attempt are counted back in: percent runs from the resume point to 100.
    const double total = tool.totalSize;
    const double done = total - static_cast<double>(expectedNow) + static_cast<double>(receivedNow);
    tool.progressCallback(done / total * 100.0, total, done, static_cast<double>(speed));
  }
  OutputDebugStringA(formatDownloadSpeed(static_cast<double>(speed)).c_str());
  return 0;
}

}  // namespace HobraSdk
