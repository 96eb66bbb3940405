// The headless Chromium process behind the web browser object.
//
// Chromium is started with its DevTools channel on file descriptors 3 (commands in) and 4 (answers
// and events out), in a process group of its own, with a persistent profile folder that belongs to
// the browser alone. Test seams: the environment variables QELD_CHROMIUM (the binary) and
// XDG_CACHE_HOME (where the profile lives).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::browser {

// The browser binary: $QELD_CHROMIUM when set; else the compiled-in default, or the full Chromium
// beside it when the default is not installed.
std::filesystem::path ChromiumPath();

// The profile folder: $XDG_CACHE_HOME (else ~/.cache) + "/qeld-launcher/browser". Cookies and
// the cache persist there between runs, as the desktop's own browser keeps them.
std::filesystem::path BrowserProfileFolder();

// True for the headless shell build, which differs from full Chromium in flags and window handling.
bool IsHeadlessShell(const std::filesystem::path& binary);

// The command line: the flags that keep the browser quiet, private and headless, and the proxy
// of the environment as the launcher's own requests take it (proxy_arguments.h).
std::vector<std::string> ChromiumArguments(const std::filesystem::path& binary, const std::filesystem::path& profile);

// One running browser process and this side of its DevTools channel. Owned by one thread.
class BrowserProcess {
 public:
  // Starts the browser; null (with a reason in `error`) when it cannot be started.
  // Its standard output and error go to "browser.log" beside the profile folder.
  static std::unique_ptr<BrowserProcess> Start(const std::filesystem::path& binary,
                                               const std::filesystem::path& profile, std::string& error);
  ~BrowserProcess();  // Stop(), then closes the channel
  BrowserProcess(const BrowserProcess&) = delete;
  BrowserProcess& operator=(const BrowserProcess&) = delete;

  // The channel (a stream socket): read answers and events from it, write commands to it.
  int channel() const { return channel_; }
  pid_t pid() const { return pid_; }
  bool headlessShell() const { return headlessShell_; }

  // Waits up to `patience` for the browser to exit by itself; true once it has (or was stopped).
  bool WaitForExit(std::chrono::milliseconds patience) const;
  // Ends the browser: closes our sending side so that it exits, waits a few seconds for that, then
  // kills whatever is left of its process group and reaps it. Also wakes a thread blocked reading
  // the channel. Safe to call twice, from any thread.
  void Stop();
  // How the process ended ("exit code 0", "killed by signal 9"); empty before Stop.
  std::string HowItEnded() const;

 private:
  BrowserProcess(pid_t pid, int channel, bool headlessShell)
      : pid_(pid), channel_(channel), headlessShell_(headlessShell) {}

  pid_t pid_;
  int channel_;
  bool headlessShell_;
  mutable std::mutex mutex_;  // guards the two below
  bool stopped_ = false;
  int waitStatus_ = -1;
};

}  // namespace platform::browser
