/*
 * Times one Arc7zTool extraction. Both report callbacks set a finished flag under a mutex and wake
 * a condition variable. extract is started, and the caller blocks until either callback has run,
 * then throws if it was the failure one.
 */
#include "bench/support/timed_extract.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>

#include "platform/codepage/codepage.h"
#include "sdk/arc7z_tool.h"

namespace bench {

double TimedExtract(const std::filesystem::path& library, const std::filesystem::path& archive,
                    const std::filesystem::path& output) {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::string failure;
  HobraSdk::Arc7zTool tool;
  tool.dllPath = platform::FromUtf8(library.string());
  tool.progressCallback = [](double) {};
  tool.successCallback = [&](std::wstring) {
    std::lock_guard lock(mutex);
    finished = true;
    done.notify_all();
  };
  tool.failureCallback = [&](std::wstring, std::string message) {
    std::lock_guard lock(mutex);
    finished = true;
    // An empty message is replaced, so a non-empty failure always marks a failed run below.
    failure = message.empty() ? "failed" : message;
    done.notify_all();
  };
  const auto start = std::chrono::steady_clock::now();
  tool.extract(platform::FromUtf8(archive.string()), platform::FromUtf8(output.string()));
  std::unique_lock lock(mutex);
  // The predicate covers spurious wakeups and a callback that ran before the wait began.
  done.wait(lock, [&] { return finished; });
  // Taken after waking, so it includes the wait for the success or failure report.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!failure.empty()) throw std::runtime_error("Arc7zTool: " + failure);
  return seconds;
}

}  // namespace bench
