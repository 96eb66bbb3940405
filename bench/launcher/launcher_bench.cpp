// Launcher figures, measured on the real executable against the local publisher:
//   - time from process start to the main window's first paint (its first "Notify" debug line,
//     the "windowinit" notification, read with a time stamp from the launcher's standard error);
//   - the launcher's CPU (of one core, from /proc/<pid>/stat) while it waits on the login page,
//     while the game runs with no web window, and while the game shows the pay window;
//   - in those three phases, the resident memory of the launcher process alone (VmRSS, PSS) and
//     of the launcher with the browser processes it started, the game left out (PSS and VmRSS
//     summed over the processes), with each browser process's PSS by kind;
//   - fresh browser starts, each in a process of its own that opens the pay window on a cold
//     browser: the time to the page's first picture, and whether every browser ended cleanly.
// Goals: first paint < 50 ms; idle CPU < 0.5 %; the launcher alone ≤ 25 MB RSS on the login page and
// ≤ 15 MB while the game runs; launcher and browser ≤ 175 MB PSS on the login page and in the pay
// window; the pay window's first picture < 400 ms (median); no browser start fails or crashes.
//
// PSS divides shared pages among all the processes that map them, so the browser's figures mean
// something only when no other Chromium runs: the benchmark refuses to start beside one, and marks
// a phase "not measured" when one appears meanwhile. Run it as an ordinary user, as players do
// (root runs the browser without its sandbox, which changes its processes).
//
// Needs the publisher's port free and a display:
//   xvfb-run -a -s "-screen 0 2560x1440x24 -nolisten tcp" build/bench/launcher/launcher_bench
// Every run uses scratch home and XDG folders and a mount table of one scratch disk.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/launcher/pay_first_picture.h"
#include "bench/launcher/tree_memory.h"
#include "tests/support/process_tree.h"
#include "tools/publisher/publisher.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

extern char** environ;

namespace {

constexpr int kFirstPaintRuns = 7;
constexpr int kBrowserStarts = 200;        // `--starts N` changes it
constexpr auto kBrowserEndPatience = 10s;  // for the browser to end once no web window is left
constexpr auto kPayPageStays = 10s;        // the payment page closes its window after this
constexpr auto kSettle = 2s;               // after a phase begins, before measuring
constexpr auto kSample = 5s;               // length of each idle measurement

// A folder of its own under the temporary folder, removed at the end.
struct Scratch {
  fs::path root;
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "qeld-launcher-bench-XXXXXX").string();
    root = mkdtemp(pattern.data());
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

// The environment of one launcher run: a fresh home, XDG folders, one fixed disk.
std::vector<std::string> RunEnvironment(const fs::path& dir, const std::string& gameScript,
                                        const fs::path& gameReport = {}, const std::string& payUrl = {}) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  for (auto sub : {"home/Desktop", "home/.local/share", "home/.config", "home/.cache", "run", "disk"})
    fs::create_directories(dir / sub);
  fs::permissions(dir / "run", fs::perms::owner_all);
  std::ofstream(dir / "mountinfo") << "30 1 8:0 / " << (dir / "disk").string() << " rw - ext4 /dev/bench rw\n";
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    if (v.rfind("HOME=", 0) && v.rfind("XDG_", 0) && v.rfind("QELD_", 0)) env.push_back(v);
  }
  const std::string home = (dir / "home").string();
  env.insert(env.end(), {"HOME=" + home, "XDG_DATA_HOME=" + home + "/.local/share",
                         "XDG_CONFIG_HOME=" + home + "/.config", "XDG_CACHE_HOME=" + home + "/.cache",
                         "XDG_RUNTIME_DIR=" + (dir / "run").string(), "QELD_MOUNTINFO=" + (dir / "mountinfo").string(),
                         "QELD_GAME_REPORT=" + (gameReport.empty() ? dir / "game-report.txt" : gameReport).string(),
                         "QELD_GAME_SCRIPT=" + gameScript});
  if (!payUrl.empty()) env.push_back("QELD_GAME_PAY_URL=" + payUrl);
  return env;
}

// The launcher as a child process whose debug lines are read, each with its arrival time.
class Launcher {
 public:
  Launcher(const std::vector<std::string>& env) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv{const_cast<char*>(QELD_LAUNCHER_PATH), nullptr};
    std::vector<char*> envp;
    for (const auto& v : env) envp.push_back(const_cast<char*>(v.c_str()));
    envp.push_back(nullptr);
    start_ = Clock::now();
    if (posix_spawn(&pid_, QELD_LAUNCHER_PATH, &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    reader_ = std::thread([this, fd = fds[0]] { Read(fd); });
  }
  ~Launcher() {
    if (pid_ > 0 && !Exited(0ms)) {
      kill(pid_, SIGKILL);
      Exited(10s);
    }
    if (reader_.joinable()) reader_.join();
  }

  pid_t pid() const { return pid_; }

  // Milliseconds from the start to the first line beginning with `text`; empty when it did not come.
  std::optional<double> WaitFor(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      {
        std::lock_guard lock(mutex_);
        for (const auto& [line, at] : lines_)
          if (line.rfind(text, 0) == 0) return std::chrono::duration<double, std::milli>(at - start_).count();
      }
      std::this_thread::sleep_for(1ms);
    }
    return std::nullopt;
  }
  // The last lines, for a report of what went wrong.
  std::string Tail(size_t count) {
    std::lock_guard lock(mutex_);
    std::string text;
    for (size_t i = lines_.size() > count ? lines_.size() - count : 0; i < lines_.size(); ++i)
      text += "  " + lines_[i].first + "\n";
    return text;
  }
  bool Exited(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    do {
      int status = 0;
      if (exited_ || waitpid(pid_, &status, WNOHANG) == pid_) return exited_ = true;
      std::this_thread::sleep_for(20ms);
    } while (Clock::now() < deadline);
    return false;
  }

 private:
  void Read(int fd) {
    std::string pending;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
      const auto at = Clock::now();
      pending.append(buffer, static_cast<size_t>(n));
      std::lock_guard lock(mutex_);
      for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
        lines_.emplace_back(pending.substr(0, end), at);
    }
    close(fd);
  }

  pid_t pid_ = 0;
  bool exited_ = false;
  Clock::time_point start_;
  std::mutex mutex_;
  std::vector<std::pair<std::string, Clock::time_point>> lines_;
  std::thread reader_;
};

bool FileHas(const fs::path& file, const std::string& text) {
  std::ifstream in(file);
  std::stringstream content;
  content << in.rdbuf();
  return content.str().find(text) != std::string::npos;
}

template <class Condition>
bool Eventually(Condition condition, std::chrono::seconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// utime + stime of a process (or, with `task`, of one of its threads), in seconds.
double CpuSeconds(pid_t pid, pid_t task = 0) {
  std::ifstream in("/proc/" + std::to_string(pid) + (task ? "/task/" + std::to_string(task) : "") + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  std::istringstream fields(text.substr(text.rfind(')') + 2));  // after "pid (comm) "
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) {
      stime = std::stoull(field);
      break;
    }
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// A "Name: N kB" field of /proc/<pid>/status or smaps_rollup, in MB.
double KiloField(pid_t pid, const std::string& file, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(name + ":", 0) == 0) return std::stod(line.substr(name.size() + 1)) / 1024.0;
  return -1;
}

// The largest parts of a process's resident memory (by mapped file, or heap / anonymous), for
// whoever wants to bring the figure down.
std::string LargestParts(pid_t pid, size_t count) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
  std::vector<std::pair<std::string, double>> parts;
  std::string current;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    if (std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < line.find(' ')) {
      std::istringstream fields(line);
      std::string range, perms, offset, dev, inode;
      fields >> range >> perms >> offset >> dev >> inode;
      current.clear();  // getline leaves it untouched when the mapping has no name
      std::getline(fields >> std::ws, current);
      if (current.empty()) current = "[anonymous]";
      current = fs::path(current).filename().string();
    } else if (line.rfind("Rss:", 0) == 0) {
      const double mb = std::stod(line.substr(4)) / 1024.0;
      auto it = std::find_if(parts.begin(), parts.end(), [&](const auto& p) { return p.first == current; });
      if (it == parts.end())
        parts.emplace_back(current, mb);
      else
        it->second += mb;
    }
  }
  std::sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::string text;
  for (size_t i = 0; i < std::min(count, parts.size()); ++i) {
    char item[128];
    std::snprintf(item, sizeof item, "%s%s %.1f MB", i ? ", " : "", parts[i].first.c_str(), parts[i].second);
    text += item;
  }
  return text;
}

// CPU seconds of each thread of a process.
std::vector<std::pair<pid_t, double>> ThreadCpu(pid_t pid) {
  std::vector<std::pair<pid_t, double>> threads;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    const pid_t tid = std::stoi(entry.path().filename().string());
    threads.emplace_back(tid, CpuSeconds(pid, tid));
  }
  return threads;
}

// The threads that used the CPU between two ThreadCpu readings, busiest first ("main" is the
// process's first thread).
std::string BusiestThreads(pid_t pid, const std::vector<std::pair<pid_t, double>>& before,
                           const std::vector<std::pair<pid_t, double>>& after, double wall) {
  std::vector<std::pair<pid_t, double>> used;
  for (const auto& [tid, seconds] : after) {
    double start = 0;
    for (const auto& [t, s] : before)
      if (t == tid) start = s;
    if (seconds - start > 0) used.emplace_back(tid, (seconds - start) / wall * 100.0);
  }
  std::sort(used.begin(), used.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::string text;
  for (size_t i = 0; i < std::min<size_t>(4, used.size()); ++i) {
    char item[64];
    std::snprintf(item, sizeof item, "%s%s %.2f %%", i ? ", " : "",
                  used[i].first == pid ? "main" : ("thread " + std::to_string(used[i].first)).c_str(), used[i].second);
    text += item;
  }
  return text.empty() ? "none" : text;
}

struct Phase {
  double cpuPercent = -1, rssMb = -1, pssMb = -1;
  std::string largest, busiest;
  bench::MemorySum withBrowser;       // the launcher and its browser processes, the game left out
  std::vector<pid_t> otherChromiums;  // seen during the measurement: its browser figures mean nothing
};

Phase MeasureIdle(pid_t pid, std::chrono::milliseconds settle = kSettle) {
  std::this_thread::sleep_for(settle);
  std::vector<pid_t> others = bench::OtherChromiums(pid);
  const double cpu0 = CpuSeconds(pid);
  const auto threads0 = ThreadCpu(pid);
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(kSample);
  const double cpu1 = CpuSeconds(pid);
  const auto threads1 = ThreadCpu(pid);
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  Phase phase{(cpu1 - cpu0) / wall * 100.0,
              KiloField(pid, "status", "VmRSS"),
              KiloField(pid, "smaps_rollup", "Pss"),
              LargestParts(pid, 5),
              BusiestThreads(pid, threads0, threads1, wall),
              bench::TreeMemory(pid, "Game.exe"),
              {}};
  for (pid_t other : bench::OtherChromiums(pid)) others.push_back(other);
  phase.otherChromiums = std::move(others);
  return phase;
}

// Processes of the launcher's browser: everything started under the launcher but the game.
int BrowserProcesses(pid_t launcher) { return bench::TreeMemory(launcher, "Game.exe").processes - 1; }

// What a run of fresh browser starts gave: the first picture's times, and the starts that went wrong.
struct BrowserStarts {
  std::vector<double> firstPictures;
  std::vector<std::string> failures;  // "start N: what went wrong"
};

// A line of the browser's log that tells of a crash of one of its processes.
std::string CrashLine(const fs::path& log) {
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);)
    for (const char* sign : {"Check failed", "FATAL", "crashed", "exited unexpectedly", "Received signal"})
      if (line.find(sign) != std::string::npos) return line;
  return {};
}

// `count` fresh browser starts, each in a fresh process of this program that opens the pay window
// with the browser profile in `cache`; waits before each run until no browser of the profile is
// left. A start fails when the page shows no picture, the launcher's side reports the browser's
// unexpected end, or the browser's log tells of a crash.
BrowserStarts StartBrowsers(const fs::path& cache, int count) {
  BrowserStarts starts;
  const std::string profile = (cache / "qeld-launcher" / "browser").string();
  const fs::path log = cache / "qeld-launcher" / "browser.log", errors = cache / "launcher-side.log";
  fs::create_directories(cache);
  for (int i = 1; i <= count; ++i) {
    Eventually([&] { return testing_support::ProcessesMentioning(profile).empty(); }, 20s);
    const std::string command = "XDG_CACHE_HOME='" + cache.string() + "' /proc/" + std::to_string(getpid()) +
                                "/exe --pay-first-picture 2>'" + errors.string() + "'";
    FILE* child = popen(command.c_str(), "r");
    if (!child) continue;
    double ms = 0;
    const bool read = std::fscanf(child, "%lf", &ms) == 1;
    const bool clean = pclose(child) == 0;
    Eventually([&] { return testing_support::ProcessesMentioning(profile).empty(); }, 20s);  // its log complete
    std::string failure = !clean || !read ? "no picture" : FileHas(errors, "ended unexpectedly") ? "browser ended" : "";
    if (const std::string crash = CrashLine(log); !crash.empty()) failure += (failure.empty() ? "" : "; ") + crash;
    if (failure.empty())
      starts.firstPictures.push_back(ms);
    else
      starts.failures.push_back("start " + std::to_string(i) + ": " + failure);
  }
  return starts;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

const char* Verdict(bool ok) { return ok ? "ok" : "OVER"; }

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--pay-first-picture") return bench::RunPayFirstPicture();
  int browserStarts = kBrowserStarts;
  if (argc == 3 && std::string(argv[1]) == "--starts") browserStarts = std::atoi(argv[2]);
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "no DISPLAY: run under xvfb-run (see the header of this file)\n");
    return 2;
  }
  if (const auto others = bench::OtherChromiums(0); !others.empty()) {
    std::fprintf(stderr,
                 "%zu Chromium processes run on this machine (pid %d ...): PSS would share their pages with "
                 "ours; measure when none runs\n",
                 others.size(), others.front());
    return 2;
  }
  setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is known

  Scratch scratch;
  publisher::LocalPublisher server({.port = QELD_PUBLISHER_PORT,
                                    .gameExecutable = QELD_GAME_PATH,
                                    .workDir = scratch.root / "publisher",
                                    .demoLoginSeconds = 12});
  try {
    server.Start();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "publisher: %s\n", e.what());
    return 2;
  }

  // First paint: fresh starts, each ended by us once the main window has painted.
  // The CPU time spent by then is read as well: unlike the wall clock, it hardly depends on what
  // else the machine is doing (10 ms ticks).
  std::vector<double> firstPaint, firstPaintCpu;
  for (int i = 0; i < kFirstPaintRuns; ++i) {
    const fs::path dir = scratch.root / ("paint" + std::to_string(i));
    Launcher launcher(RunEnvironment(dir, ""));
    if (auto ms = launcher.WaitFor("Notify", 30s)) {
      firstPaintCpu.push_back(CpuSeconds(launcher.pid()) * 1000.0);
      firstPaint.push_back(*ms);
    }
  }
  if (firstPaint.empty()) {
    std::fprintf(stderr, "the launcher never painted its main window\n");
    return 1;
  }
  std::printf(
      "first paint (windowinit), %zu fresh starts: median %.1f ms, min %.1f ms, max %.1f ms   goal < 50 ms: %s\n",
      firstPaint.size(), Median(firstPaint), *std::min_element(firstPaint.begin(), firstPaint.end()),
      *std::max_element(firstPaint.begin(), firstPaint.end()), Verdict(Median(firstPaint) < 50));
  std::printf("CPU time of the launcher by its first paint: median %.0f ms\n", Median(firstPaintCpu));

  // Fresh browser starts: the pay window's first picture on a cold browser, and crash-freedom.
  const BrowserStarts starts = StartBrowsers(scratch.root / "pay-cache", browserStarts);
  if (!starts.firstPictures.empty()) {
    const double median = Median(starts.firstPictures);
    std::printf(
        "pay window first picture after a cold browser start, %zu runs: median %.0f ms, max %.0f ms   goal < 400 ms: "
        "%s\n",
        starts.firstPictures.size(), median,
        *std::max_element(starts.firstPictures.begin(), starts.firstPictures.end()), Verdict(median < 400));
  }
  std::printf("fresh browser starts: %d, failed or crashed: %zu   goal 0: %s\n", browserStarts, starts.failures.size(),
              Verdict(starts.failures.empty()));
  for (const auto& failure : starts.failures) std::printf("  %s\n", failure.c_str());

  // The publisher's payment page, asked to close its window after kPayPageStays: it must be a
  // page of the publisher, since the launcher opens no other in a pay window.
  const std::string payUrl = server.baseUrl() + "/pay/?order=1&action=close&stay=" +
                             std::to_string(std::chrono::milliseconds(kPayPageStays).count());

  // Missed goals are printed as "OVER"; the exit status tells only whether the road was travelled.
  int failures = 0;
  // A phase's figures, each against its goal (a limit of 0: no goal).
  auto report = [&](const std::string& name, const Phase& p, double launcherRssGoal, double withBrowserPssGoal) {
    auto goal = [](double value, double limit) {
      if (limit <= 0) return std::string();
      char text[64];
      std::snprintf(text, sizeof text, "   goal <= %.0f MB: %s", limit, Verdict(value <= limit));
      return std::string(text);
    };
    std::printf("%s\n", name.c_str());
    std::printf("  CPU %.2f %% of a core   goal < 0.5 %%: %s\n", p.cpuPercent, Verdict(p.cpuPercent < 0.5));
    std::printf("  launcher VmRSS %.1f MB, PSS %.1f MB%s\n", p.rssMb, p.pssMb, goal(p.rssMb, launcherRssGoal).c_str());
    if (!p.otherChromiums.empty()) {
      std::printf("  launcher + browser: not measured, %zu other Chromium processes ran meanwhile (pid %d ...)\n",
                  p.otherChromiums.size(), p.otherChromiums.front());
    } else {
      std::printf("  launcher + its %d browser processes PSS %.1f MB, VmRSS summed %.1f MB%s\n",
                  p.withBrowser.processes - 1, p.withBrowser.pssMb, p.withBrowser.rssMb,
                  goal(p.withBrowser.pssMb, withBrowserPssGoal).c_str());
      std::printf("  browser processes' PSS, MB: %s\n", bench::PssByKind(p.withBrowser).c_str());
    }
    std::printf("  launcher's largest resident parts: %s\n", p.largest.c_str());
    std::printf("  launcher's busiest threads: %s\n", p.busiest.c_str());
  };
  auto loginPageLoads = [&] {
    auto events = server.events();
    return std::count(events.begin(), events.end(), "GET /web-sdk/");
  };

  // The whole road twice in one home: a first start (download, unpack, self-install) and a second
  // one with the game up to date. The login page logs in by itself after 12 s; the game runs with
  // no web window, then asks for a payment (the pay window stays kPayPageStays), then leaves,
  // which ends the launcher.
  const fs::path dir = scratch.root / "road";
  const std::string gameScript =
      "sleep:20000,pay,sleep:" + std::to_string(std::chrono::milliseconds(kPayPageStays + 3s).count()) +
      ",exit,sleep:1000,quit";
  for (const std::string start : {"first start", "second start"}) {
    const fs::path gameReport = dir / (start + ".txt");
    const auto pagesBefore = loginPageLoads();
    Launcher launcher(RunEnvironment(dir, gameScript, gameReport, payUrl));
    const pid_t pid = launcher.pid();
    if (!launcher.WaitFor("LoginWindow, mLoadUrl=", 180s) ||
        !Eventually([&] { return loginPageLoads() > pagesBefore; }, 30s)) {
      std::string events;
      for (const auto& event : server.events()) events += "  " + event + "\n";
      std::fprintf(stderr,
                   "%s: the login page was not reached; the launcher's last lines:\n%sthe publisher's events:\n%s",
                   start.c_str(), launcher.Tail(15).c_str(), events.c_str());
      return 1;
    }
    Phase login = MeasureIdle(pid);
    report(start + ", waiting on the login page", login, 25, 175);

    if (!Eventually([&] { return FileHas(gameReport, "channel: connected"); }, 60s)) {
      std::fprintf(stderr, "%s: the game did not connect to the launcher; its last lines:\n%s", start.c_str(),
                   launcher.Tail(15).c_str());
      return 1;
    }
    const auto connected = Clock::now();
    const bool browserEnded = Eventually([&] { return BrowserProcesses(pid) == 0; }, kBrowserEndPatience);
    std::printf(
        "%s: browser processes after the login window closed: %s\n", start.c_str(),
        browserEnded
            ? ("none within " +
               std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - connected).count()) +
               " ms of the game's connection")
                  .c_str()
            : "still running");
    Phase game = MeasureIdle(pid);
    report(start + ", while the game runs (no web window)", game, 15, 0);

    if (!launcher.WaitFor("pay_url: ", 30s)) {
      std::fprintf(stderr, "%s: the pay window did not open; the launcher's last lines:\n%s", start.c_str(),
                   launcher.Tail(15).c_str());
      return 1;
    }
    Phase pay = MeasureIdle(pid);
    report(start + ", in the pay window", pay, 0, 175);

    const bool ended = launcher.Exited(60s);
    std::printf("%s: launcher ended after game_exit: %s\n", start.c_str(), ended ? "yes" : "no");
    failures += !ended;
    Eventually([&] { return FileHas(gameReport, "quit"); }, 10s);
  }
  return failures ? 1 : 0;
}
