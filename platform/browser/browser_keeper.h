// Keeps a headless browser running exactly while someone uses it.
//
// Acquire hands out the running browser, starting one when none runs; each browser it hands out
// counts as a user until that shared pointer and its copies are gone. When the last user lets go,
// the browser ends after a grace period (a window that closes while the next one opens keeps
// it), and the next Acquire starts a fresh one on the same profile, which keeps the cookies.
// When a browser ends without being asked to, the keeper writes one debug line and tells whether
// its pages should start again in a new browser: yes, unless the previous such end was less than
// the restart window ago (a browser that keeps dying is not restarted in a loop).
// Safe to use from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/browser/browser.h"

namespace platform::browser {

class BrowserKeeper : public std::enable_shared_from_this<BrowserKeeper> {
 public:
  struct Settings {
    // Empty: ChromiumPath() and BrowserProfileFolder() when each browser starts.
    std::filesystem::path binary;
    std::filesystem::path profile;
    std::chrono::milliseconds grace{2000};
    std::chrono::milliseconds restartWindow{30000};
  };

  static std::shared_ptr<BrowserKeeper> Create(Settings settings);
  // The launcher's keeper, behind Browser::Shared.
  static BrowserKeeper& Process();

  // The running browser, or a new one; null, with the reason in `error`, when none can start.
  std::shared_ptr<Browser> Acquire(std::string* error = nullptr);

  // The browser now running (whether used or in its grace period), without becoming a user.
  std::shared_ptr<Browser> Running();

 private:
  friend class Browser;
  struct Lease;
  explicit BrowserKeeper(Settings settings) : settings_(std::move(settings)) {}
  void Release(const std::shared_ptr<Browser>& browser);
  void EndAfterGrace(std::uint64_t generation);
  // Called when a browser ended unexpectedly: whether its pages start again (no such end within
  // the restart window before this one).
  bool RestartAllowed();

  const Settings settings_;
  // Held while a browser starts or ends, so that two never share the profile.
  std::mutex lifeMutex_;
  std::mutex mutex_;  // guards the members below
  std::shared_ptr<Browser> current_;
  int users_ = 0;
  std::uint64_t generation_ = 0;  // changes whenever users come or the browser changes
  std::optional<std::chrono::steady_clock::time_point> lastUnexpectedEnd_;
};

}  // namespace platform::browser
