// Callback: what every callback object handed to the library shares — the handler it serves,
// the last error text and the number of errors counted. (The reference count comes with the
// COM object each concrete callback is.)
//
// The library calls callbacks from its worker threads, and progress calls may overlap item
// calls, so every entry point runs through Guard: one call at a time, and no exception ever
// reaches the library (an escaped one would end the process).
#pragma once

#include <exception>
#include <mutex>
#include <string>

#include "platform/codepage/codepage.h"
#include "sdk/archive/arc_archive_handler.h"

namespace arc7z {

class Callback {
 public:
  explicit Callback(const ArcArchiveHandler& handler) : handler_(handler) {}
  virtual ~Callback() = default;
  Callback(const Callback&) = delete;
  Callback& operator=(const Callback&) = delete;

  std::wstring lastError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
  }
  unsigned errorCount() const {
    std::lock_guard lock(mutex_);
    return errorCount_;
  }

 protected:
  // Runs body under the callback's lock; an exception becomes E_FAIL with its text recorded.
  template <class Body>
  HRESULT Guard(Body&& body) noexcept {
    try {
      std::lock_guard lock(mutex_);
      return body();
    } catch (const std::exception& error) {
      return Fail(platform::FromUtf8(error.what()));
    } catch (...) {
      return Fail(L"Unknown Error");
    }
  }
  // Call these with the lock held.
  unsigned errorsCounted() const { return errorCount_; }
  bool failed() const { return errorCount_ > 0 || !lastError_.empty(); }
  void recordError(std::wstring text) { lastError_ = std::move(text); }
  void countError(std::wstring text) {
    ++errorCount_;
    lastError_ = std::move(text);
  }

  const ArcArchiveHandler& handler_;

 private:
  HRESULT Fail(std::wstring text) noexcept {
    try {
      std::lock_guard lock(mutex_);
      countError(std::move(text));
    } catch (...) {
    }
    return E_FAIL;
  }

  mutable std::mutex mutex_;
  std::wstring lastError_;
  unsigned errorCount_ = 0;
};

}  // namespace arc7z
