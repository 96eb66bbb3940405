// The one headless browser of the launcher process.
//
// Started on first use (Shared) and kept until the process ends; when it has died, the next use
// starts a new one. It denies every download (pages report them instead) and closes any window a
// page manages to open. Safe to use from any thread.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/browser/browser_process.h"
#include "platform/browser/devtools_connection.h"

namespace platform::browser {

class Browser {
 public:
  // The process's browser, started with ChromiumPath() and BrowserProfileFolder() when there is
  // none running. Null, with the reason in `error`, when it cannot be started.
  static std::shared_ptr<Browser> Shared(std::string* error = nullptr);

  // A browser of one's own (the shared one is made this way).
  static std::shared_ptr<Browser> Launch(const std::filesystem::path& binary, const std::filesystem::path& profile,
                                         std::string& error);
  ~Browser();  // ends the browser process (BrowserProcess::Stop)

  DevToolsConnection& connection() { return *connection_; }
  bool headlessShell() const { return process_->headlessShell(); }
  pid_t pid() const { return process_->pid(); }
  bool alive() const { return !connection_->closed(); }

 private:
  Browser() = default;
  // Deletes the browser. The last reference can be dropped on the connection's own reader thread
  // (a page's state released inside one of its events); that thread cannot wait for itself, so the
  // browser is then ended on a thread of its own.
  static void Release(Browser* browser);
  void OnBrowserEvent(const std::string& method, const Json::Value& params);

  std::unique_ptr<BrowserProcess> process_;
  std::unique_ptr<DevToolsConnection> connection_;
};

}  // namespace platform::browser
