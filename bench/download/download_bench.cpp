// Download benchmark: serves a large file on loopback and downloads it alternately with
// DownloadTool and with the curl command, each in a fresh process, for several rounds. Prints
// the median throughput of each, the downloader's peak resident memory, the cost of one
// progress call, and as its last line ratio=<DownloadTool median / curl median>.
//
// Usage: download_bench [--size-mib N] [--rounds R]       (defaults: 512 MiB, 9 rounds)
// Temporary files live in a fresh folder in memory (/dev/shm, else the system temp folder), so
// that disk write-back does not blur the comparison; the folder is removed at the end.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "sdk/download_tool.h"
#include "tests/support/file_route.h"
#include "tests/support/http_test_server.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMiB = 1024 * 1024;

// A fresh folder in memory (or the system temp folder), removed with its contents at the end.
class TempFolder {
 public:
  TempFolder() {
    const fs::path root = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (root / "qeld-download-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void writeRandomFile(const fs::path& path, std::size_t size) {
  std::ofstream out(path, std::ios::binary);
  std::vector<std::uint64_t> block(kMiB / sizeof(std::uint64_t));
  std::uint64_t state = 0x9e3779b97f4a7c15ull;
  for (std::size_t written = 0; written < size; written += kMiB) {
    for (auto& word : block) {  // xorshift64: incompressible, cheap
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      word = state;
    }
    out.write(reinterpret_cast<const char*>(block.data()),
              static_cast<std::streamsize>(std::min(kMiB, size - written)));
  }
}

// Peak resident memory of this process image, in KiB.
long peakRssKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Runs argv in a child process with its standard output and error in the given files; returns
// the CPU time (user and system) that the child used.
double runChild(const std::vector<std::string>& argv, const fs::path& stdoutFile, const fs::path& stderrFile) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
    throw std::runtime_error("cannot start " + argv[0]);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(argv[0] + " failed");
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Child mode: one download with DownloadTool as the launcher runs it (size probe included);
// prints its time in seconds, the process's peak resident memory and the progress calls.
int fetch(const std::string& url, const std::string& savePath) {
  std::atomic<long> progressCalls{0};
  std::atomic<double> lastPercent{0};
  HobraSdk::DownloadTool tool;
  tool.progressCallback = [&](double percent, double, double, double) {
    // What the launcher's receiver does: keep the value for the window thread.
    lastPercent.store(percent, std::memory_order_relaxed);
    progressCalls.fetch_add(1, std::memory_order_relaxed);
  };
  const auto begin = Clock::now();
  tool.run(url, savePath);
  const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  std::printf("%f %ld %ld\n", seconds, peakRssKiB(), progressCalls.load());
  return lastPercent.load() == 100.0 ? 0 : 1;
}

// Child mode: the cost of one progress call (the speed line included) with the debug output
// going where the child's standard error goes.
int progressCost(long calls) {
  HobraSdk::DownloadTool tool;
  std::atomic<double> lastPercent{0};
  tool.progressCallback = [&](double percent, double, double, double) { lastPercent.store(percent); };
  const auto begin = Clock::now();
  for (long i = 0; i < calls; ++i) HobraSdk::DownloadTool::onProgress(&tool, 1000000, i % 1000000, 0, 0);
  const double nanoseconds = std::chrono::duration<double, std::nano>(Clock::now() - begin).count();
  std::printf("%.0f\n", nanoseconds / static_cast<double>(calls));
  return 0;
}

std::string firstLine(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

int benchmark(std::size_t sizeMiB, int rounds) {
  TempFolder temp;
  const fs::path source = temp.path() / "archive.7z";
  const fs::path target = temp.path() / "qeld.cache";
  const fs::path out = temp.path() / "child.out";
  const fs::path debugLog = temp.path() / "child.err";
  const std::size_t size = sizeMiB * kMiB;
  writeRandomFile(source, size);

  testing_support::HttpTestServer server;
  testing_support::serveFile(server, "/archive.7z", source);
  server.start();
  const std::string url = server.url("/archive.7z");
  const std::string self = fs::read_symlink("/proc/self/exe").string();

  std::vector<double> toolRates, curlRates, toolCpu, curlCpu;
  long toolPeakKiB = 0, progressCalls = 0;
  for (int round = 0; round < rounds; ++round) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool toolTurn = (round + turn) % 2 == 0;  // alternate which one goes first
      fs::remove(target);
      // Each side times its own transfer, so process start-up is left out of both.
      const double cpuSeconds =
          toolTurn ? runChild({self, "--fetch", url, target.string()}, out, debugLog)
                   : runChild({"curl", "-s", "-o", target.string(), "-w", "%{time_total}\n", url}, out, debugLog);
      if (fs::file_size(target) != size) throw std::runtime_error("incomplete download");
      double seconds = 0;
      long peak = 0;
      if (toolTurn)
        std::sscanf(firstLine(out).c_str(), "%lf %ld %ld", &seconds, &peak, &progressCalls);
      else
        std::sscanf(firstLine(out).c_str(), "%lf", &seconds);
      const double rate = static_cast<double>(size) / kMiB / seconds;
      std::printf("round %d %-12s %8.1f MiB/s  %6.3f s  (process CPU %.3f s)\n", round + 1,
                  toolTurn ? "DownloadTool" : "curl", rate, seconds, cpuSeconds);
      (toolTurn ? toolRates : curlRates).push_back(rate);
      (toolTurn ? toolCpu : curlCpu).push_back(cpuSeconds);
      toolPeakKiB = std::max(toolPeakKiB, peak);
    }
  }
  fs::remove(target);
  runChild({self, "--progress-cost", "200000"}, out, debugLog);
  const std::string nanosecondsPerCall = firstLine(out);

  const double toolMedian = median(toolRates);
  const double curlMedian = median(curlRates);
  std::printf("file %zu MiB, %d rounds, loopback\n", sizeMiB, rounds);
  std::printf("DownloadTool median %.1f MiB/s, process CPU %.3f s, peak RSS %.1f MiB, %ld progress calls\n", toolMedian,
              median(toolCpu), toolPeakKiB / 1024.0, progressCalls);
  std::printf("curl         median %.1f MiB/s, process CPU %.3f s\n", curlMedian, median(curlCpu));
  std::printf("one progress call (speed line to a file): %s ns\n", nanosecondsPerCall.c_str());
  std::printf("ratio=%.3f\n", toolMedian / curlMedian);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "--fetch") return fetch(args[1], args[2]);
    if (args.size() == 2 && args[0] == "--progress-cost") return progressCost(std::stol(args[1]));

    std::size_t sizeMiB = 512;
    int rounds = 9;
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
      if (args[i] == "--size-mib")
        sizeMiB = std::stoul(args[i + 1]);
      else if (args[i] == "--rounds")
        rounds = std::stoi(args[i + 1]);
      else
        throw std::runtime_error("unknown option " + args[i]);
    }
    return benchmark(sizeMiB, rounds);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "download_bench: %s\n", error.what());
    return 1;
  }
}
