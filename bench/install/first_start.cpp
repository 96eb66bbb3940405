#include "bench/install/first_start.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kUnpackedLine = "解压缩成功！";
constexpr const char* kNoticePrefix = "shown: ";  // a problem the player is told about

// Makes the folders of a fresh player's world and returns the launcher's environment there.
std::vector<std::string> FreshWorld(const fs::path& world) {
  for (const char* folder : {"home/Desktop", "data", "config", "cache", "runtime", "disk"})
    fs::create_directories(world / folder);
  fs::permissions(world / "runtime", fs::perms::owner_all);
  std::ofstream(world / "mountinfo") << "30 1 8:0 / " << fs::canonical(world / "disk").string()
                                     << " rw - ext4 /dev/bench rw\n";
  std::vector<std::string> environment = {
      "HOME=" + (world / "home").string(),
      "XDG_DATA_HOME=" + (world / "data").string(),
      "XDG_CONFIG_HOME=" + (world / "config").string(),
      "XDG_CACHE_HOME=" + (world / "cache").string(),
      "XDG_RUNTIME_DIR=" + (world / "runtime").string(),
      "QELD_MOUNTINFO=" + (world / "mountinfo").string(),
      "QELD_URL_OPENER=/bin/true",  // no desktop browser
  };
  for (const char* name : {"PATH", "DISPLAY", "SSL_CERT_FILE", "QELD_CHROMIUM"})
    if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
  return environment;
}

// The launcher as a child in a process group of its own (so that whatever it starts is stopped
// with it), its output read line by line as it comes.
class LauncherProcess {
 public:
  LauncherProcess(const fs::path& launcher, const std::vector<std::string>& environment) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<std::string> argText{launcher.string()};
    std::vector<char*> argv{argText[0].data(), nullptr};
    std::vector<std::string> envText = environment;
    std::vector<char*> envp;
    for (auto& value : envText) envp.push_back(value.data());
    envp.push_back(nullptr);
    start_ = Clock::now();
    const int spawned = posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
      close(fds[0]);
      pid_ = 0;
      throw std::runtime_error("cannot start " + launcher.string());
    }
    reader_ = std::thread([this, fd = fds[0]] { read(fd); });
  }
  ~LauncherProcess() { stop(); }
  LauncherProcess(const LauncherProcess&) = delete;
  LauncherProcess& operator=(const LauncherProcess&) = delete;

  Clock::time_point started() const { return start_; }

  // The first line equal to `line` or beginning with `problem`, and when it came; empty when the
  // output ended or the deadline passed first.
  std::optional<std::pair<std::string, Clock::time_point>> waitForLine(const std::string& line,
                                                                       const std::string& problem,
                                                                       Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    std::optional<std::pair<std::string, Clock::time_point>> found;
    changed_.wait_until(lock, deadline, [&] {
      for (; checked_ < lines_.size() && !found; ++checked_)
        if (lines_[checked_].first == line || lines_[checked_].first.rfind(problem, 0) == 0) found = lines_[checked_];
      return found || ended_;
    });
    return found;
  }

  // When each line that begins with one of `marks`' prefixes first came, named as `marks` says.
  std::string steps(const std::vector<std::pair<std::string, std::string>>& marks) {
    std::lock_guard lock(mutex_);
    std::string text;
    for (const auto& [prefix, name] : marks) {
      const auto line =
          std::find_if(lines_.begin(), lines_.end(), [&](const auto& l) { return l.first.starts_with(prefix); });
      if (line == lines_.end()) continue;
      char figure[64];
      std::snprintf(figure, sizeof figure, "%s %.2f s", name.c_str(),
                    std::chrono::duration<double>(line->second - start_).count());
      text += (text.empty() ? "" : ", ") + std::string(figure);
    }
    return text;
  }

  // Every line with its time from the start, for a closer look.
  void print() {
    std::lock_guard lock(mutex_);
    for (const auto& [text, at] : lines_)
      std::fprintf(stderr, "%7.3f %s\n", std::chrono::duration<double>(at - start_).count(), text.c_str());
  }

  // The last lines, for a report of what went wrong.
  std::string tail(std::size_t count) {
    std::lock_guard lock(mutex_);
    std::string text;
    for (std::size_t i = lines_.size() > count ? lines_.size() - count : 0; i < lines_.size(); ++i)
      text += "  | " + lines_[i].first + "\n";
    return text;
  }

  // Holds the whole process group still, so that nothing moves while the figures are read.
  void pause() {
    if (pid_ > 0) kill(-pid_, SIGSTOP);
  }

  // The launcher's peak resident memory so far (VmHWM), in MB.
  double peakRssMb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    throw std::runtime_error("no VmHWM for the launcher");
  }

  // Kills the process group and waits for the launcher and the end of its output.
  void stop() {
    if (pid_ > 0) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = 0;
    }
    stopReading_ = true;  // a child that left the group may still hold the pipe
    if (reader_.joinable()) reader_.join();
  }

 private:
  void read(int fd) {
    std::string pending;
    char buffer[4096];
    pollfd waiting{fd, POLLIN, 0};
    while (!stopReading_) {
      if (poll(&waiting, 1, 100) <= 0) continue;
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      const auto at = Clock::now();
      pending.append(buffer, static_cast<std::size_t>(n));
      std::lock_guard lock(mutex_);
      for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
        lines_.emplace_back(pending.substr(0, end), at);
      changed_.notify_all();
    }
    close(fd);
    std::lock_guard lock(mutex_);
    ended_ = true;
    changed_.notify_all();
  }

  pid_t pid_ = 0;
  Clock::time_point start_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<std::string, Clock::time_point>> lines_;
  std::size_t checked_ = 0;
  bool ended_ = false;
  std::atomic<bool> stopReading_ = false;
  std::thread reader_;
};

}  // namespace

fs::path UnpackedGameFolder(const fs::path& world) { return world / "disk" / "qeld_vantu" / "qeld"; }

FirstStart RunFirstStart(const fs::path& launcher, const fs::path& world, std::chrono::seconds patience) {
  LauncherProcess run(launcher, FreshWorld(world));
  const auto seen = run.waitForLine(kUnpackedLine, kNoticePrefix, run.started() + patience);
  run.pause();
  if (!seen || seen->first != kUnpackedLine) {
    const std::string why =
        seen ? "the launcher showed a problem"
             : "the launcher ended, or had not unpacked the package after " + std::to_string(patience.count()) + " s";
    throw std::runtime_error(why + "; its last lines:\n" + run.tail(20));
  }
  FirstStart result;
  result.seconds = std::chrono::duration<double>(seen->second - run.started()).count();
  result.peakRssMb = run.peakRssMb();
  result.steps = run.steps({{"OnGetGameSuccCallback", "answer"},
                            {"开始边下载边解压", "unpacking"},
                            {"OnDownloadSucc", "downloaded"},
                            {"边下载边解压未成功", "unpacked again"},
                            {kUnpackedLine, "unpacked"}});
  if (std::getenv("DBGLINES")) run.print();
  run.stop();
  return result;
}

}  // namespace bench
