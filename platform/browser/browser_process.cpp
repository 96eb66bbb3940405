#include "platform/browser/browser_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/browser/proxy_arguments.h"
#include "platform/shell/special_folders.h"
#include "qeld_config.h"

extern char** environ;

namespace platform::browser {
namespace {

constexpr const char* kFullChromium = "/usr/lib/chromium/chromium";

// A descriptor number above 4, so that placing it on 3 or 4 in the child is a real copy (which
// drops close-on-exec) and never a no-op.
int aboveChannelNumbers(int fd) {
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  close(fd);
  return moved;
}

bool exited(pid_t pid) {
  siginfo_t info{};
  // WNOWAIT keeps the zombie, so the process group id cannot be reused before we kill the group.
  return waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

}  // namespace

std::filesystem::path ChromiumPath() {
  if (const char* configured = std::getenv("QELD_CHROMIUM"); configured && *configured) return configured;
  std::filesystem::path preferred = QELD_CHROMIUM_DEFAULT;
  if (access(preferred.c_str(), X_OK) != 0 && access(kFullChromium, X_OK) == 0) return kFullChromium;
  return preferred;
}

std::filesystem::path BrowserProfileFolder() {
  return std::filesystem::path(XdgBaseFolder("XDG_CACHE_HOME", ".cache")) / "qeld-launcher" / "browser";
}

bool IsHeadlessShell(const std::filesystem::path& binary) {
  return binary.filename().string().find("headless-shell") != std::string::npos;
}

std::vector<std::string> ChromiumArguments(const std::filesystem::path& binary, const std::filesystem::path& profile) {
  std::vector<std::string> args = {
      binary.string(),
      "--remote-debugging-pipe",
      "--user-data-dir=" + profile.string(),
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--disable-default-apps",
      "--disable-extensions",
      "--disable-auto-reload",  // error pages would otherwise reload themselves
      "--mute-audio",
      "--disable-breakpad",
      // Fewer processes for our one or two pages. Pages are drawn in software, without GL, and the
      // compositor runs in the browser process: with GL on, setting it up there raced the browser's
      // other threads and crashed it now and then; with GL off nothing of it is set up. The
      // unsandboxed zygote is not started: it would only start the network service, which then
      // starts on its own. The network service keeps its own process: inside the browser process,
      // cookies set shortly before the browser closes were at times not written out. Renderers
      // keep their sandbox.
      "--disable-gpu",
      "--disable-software-rasterizer",
      "--in-process-gpu",
      "--no-unsandboxed-zygote",
  };
  if (IsHeadlessShell(binary)) {
    args.push_back("--disable-features=SpareRendererForSitePerProcess");
    args.push_back("--block-new-web-contents");  // popups are reported, never created
  } else {
    args.push_back("--headless=new");
    args.push_back("--no-startup-window");
    args.push_back("--password-store=basic");
    args.push_back(
        "--disable-features=WebUIOmniboxPopup,WebUIOmniboxAimPopup,WebUIOmniboxFullPopup,"
        "SpareRendererForSitePerProcess,NetworkTimeServiceQuerying");
  }
  // The proxy the launcher's own requests take, read from the environment now.
  const auto proxy = ChromiumProxyArguments(ProcessEnvironment);
  args.insert(args.end(), proxy.begin(), proxy.end());
  // The namespace sandbox works for ordinary users; only root must go without it.
  if (geteuid() == 0) args.push_back("--no-sandbox");
  return args;
}

std::unique_ptr<BrowserProcess> BrowserProcess::Start(const std::filesystem::path& binary,
                                                      const std::filesystem::path& profile, std::string& error) {
  if (access(binary.c_str(), X_OK) != 0) {
    error = "browser not found: " + binary.string();
    return nullptr;
  }
  std::error_code ec;
  std::filesystem::create_directories(profile, ec);
  std::filesystem::permissions(profile, std::filesystem::perms::owner_all, ec);

  // A socket rather than pipes: writing to it can use MSG_NOSIGNAL, so a browser that died
  // never raises SIGPIPE in the launcher.
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    error = std::string("socketpair: ") + std::strerror(errno);
    return nullptr;
  }
  int ours = fds[0];
  int theirs = aboveChannelNumbers(fds[1]);
  std::string log = (profile.parent_path() / "browser.log").string();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_adddup2(&actions, theirs, 3);
  posix_spawn_file_actions_adddup2(&actions, theirs, 4);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setpgroup(&attr, 0);  // its own group, so it can be ended as a whole
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> args = ChromiumArguments(binary, profile);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, binary.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(theirs);
  if (rc != 0) {
    close(ours);
    error = "cannot start " + binary.string() + ": " + std::strerror(rc);
    return nullptr;
  }
  return std::unique_ptr<BrowserProcess>(new BrowserProcess(pid, ours, IsHeadlessShell(binary)));
}

bool BrowserProcess::WaitForExit(std::chrono::milliseconds patience) const {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopped_ || exited(pid_)) return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void BrowserProcess::Stop() {
  std::lock_guard lock(mutex_);
  if (stopped_) return;
  stopped_ = true;
  shutdown(channel_, SHUT_WR);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!exited(pid_) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  kill(-pid_, SIGKILL);  // helpers that outlive the main process, or a browser that hangs
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  waitStatus_ = status;
  shutdown(channel_, SHUT_RDWR);
}

std::string BrowserProcess::HowItEnded() const {
  std::lock_guard lock(mutex_);
  if (waitStatus_ < 0) return {};
  if (WIFSIGNALED(waitStatus_)) return "killed by signal " + std::to_string(WTERMSIG(waitStatus_));
  return "exit code " + std::to_string(WEXITSTATUS(waitStatus_));
}

BrowserProcess::~BrowserProcess() {
  Stop();
  close(channel_);
}

}  // namespace platform::browser
