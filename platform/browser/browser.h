// One running headless browser: its process and its DevTools connection.
//
// It denies every download (pages report them instead) and closes any window a page manages to
// open. When its process ends without being asked to, it reaps it, writes one debug line and
// tells its end listeners; Replacement then gives its pages the browser to start again in.
// Safe to use from any thread.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/browser/browser_process.h"
#include "platform/browser/devtools_connection.h"

namespace platform::browser {

class BrowserKeeper;

class Browser {
 public:
  // The launcher's browser (BrowserKeeper::Process), started with ChromiumPath() and
  // BrowserProfileFolder() when there is none running; it ends shortly after the last holder of
  // what this returns has let go. Null, with the reason in `error`, when it cannot be started.
  static std::shared_ptr<Browser> Shared(std::string* error = nullptr);

  // A browser of one's own, ended with the last reference. Its pages are not started again when
  // it dies.
  static std::shared_ptr<Browser> Launch(const std::filesystem::path& binary, const std::filesystem::path& profile,
                                         std::string& error);
  ~Browser();  // ends the browser process, then stops reading from it

  DevToolsConnection& connection() { return *connection_; }
  bool headlessShell() const { return process_->headlessShell(); }
  pid_t pid() const { return process_->pid(); }
  bool alive() const { return !connection_->closed(); }

  // Runs `listener` on the connection's reader thread once the browser process has ended without
  // being asked to (it may already have: then never).
  void AddEndListener(std::function<void()> listener);
  // After such an end: the browser its pages start again in, or null when they should not (a
  // browser of one's own, a keeper's browser that died again soon, or none could be started).
  std::shared_ptr<Browser> Replacement(std::string* error = nullptr);

 private:
  friend class BrowserKeeper;
  Browser() = default;
  static std::shared_ptr<Browser> Start(const std::filesystem::path& binary, const std::filesystem::path& profile,
                                        std::weak_ptr<BrowserKeeper> keeper, std::string& error);
  // Deletes the browser. The last reference can be dropped on the connection's own reader thread
  // (a page's state released inside one of its events); that thread cannot wait for itself, so the
  // browser is then ended on a thread of its own.
  static void Release(Browser* browser);
  // Ends the process as asked (no end listener runs) and waits until the reader has handled all
  // it sent.
  void End();
  void OnBrowserEvent(const std::string& method, const Json::Value& params);
  void OnConnectionClosed();

  std::unique_ptr<BrowserProcess> process_;
  std::unique_ptr<DevToolsConnection> connection_;
  std::weak_ptr<BrowserKeeper> keeper_;
  std::atomic<bool> ending_ = false;       // End has begun: the process's end is no surprise
  std::atomic<bool> replaceable_ = false;  // decided before the end listeners run
  std::mutex listenersMutex_;
  std::vector<std::function<void()>> endListeners_;
};

}  // namespace platform::browser
