// Extraction benchmark: Arc7zTool against `7z x` on one generated archive, to the same disk.
//
//   build/bench/extract/extract_bench [--rounds N] [--work DIR] [--scale F]
//
// Generates about 460 MB of mixed data (random bytes, log-like text, real binaries from
// /usr/lib), packs it with `7z a -m0=lzma2 -mx=5` (about 200 MB), then extracts it N times with
// each tool, alternating which goes first, with the output removed and the disk synced before
// every run. Prints every run, both medians, each side's peak resident memory and, as the last
// line, ratio=<7z seconds / our seconds> (wall clock; the CPU-time ratio is printed before it, as
// it is steadier on a shared machine). Everything is generated below DIR (default: a new
// folder in $TMPDIR or /tmp) and removed at the end. --scale shrinks or grows the data.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "qeld_config.h"
#include "sdk/arc7z_tool.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::uint64_t kMB = 1000 * 1000;

fs::path workFolder;  // removed on every exit

[[noreturn]] void Die(const std::string& message) {
  std::cerr << "extract_bench: " << message << "\n";
  if (!workFolder.empty()) fs::remove_all(workFolder);
  std::exit(1);
}

double CpuSeconds(const rusage& usage) {
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double OwnCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return CpuSeconds(usage);
}

// Runs a program and waits for it; returns what it used. fork, not vfork: a child that shares
// our memory until exec would be charged with our peak memory.
rusage Run(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) Die("cannot start " + arguments[0]);
  if (pid == 0) {
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Die(arguments[0] + " failed");
  return usage;
}

void WriteRandom(const fs::path& file, std::uint64_t size, unsigned seed) {
  std::mt19937_64 random(seed);
  std::ofstream out(file, std::ios::binary);
  std::vector<std::uint64_t> block(1 << 16);
  for (std::uint64_t done = 0; done < size;) {
    for (auto& word : block) word = random();
    std::uint64_t n = std::min<std::uint64_t>(size - done, block.size() * sizeof(std::uint64_t));
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
    done += n;
  }
}

void WriteLog(const fs::path& file, std::uint64_t size, unsigned seed) {
  static const char* levels[] = {"INFO", "WARN", "DEBUG", "ERROR"};
  static const char* words[] = {"request", "player", "session", "asset", "download", "patch", "shader", "login",
                                "timeout", "retry", "cache", "chunk", "verified", "queued", "texture", "sound"};
  std::mt19937 random(seed);
  std::ofstream out(file, std::ios::binary);
  std::string line;
  for (std::uint64_t done = 0, n = 0; done < size; ++n) {
    line = "2026-12-11 14:" + std::to_string(10 + n / 600000 % 50) + ":" + std::to_string(10 + n / 10000 % 50) + "." +
           std::to_string(n % 1000) + " [" + levels[random() % 4] + "] worker-" + std::to_string(random() % 16) + ":";
    for (int w = 0, words_in_line = 4 + random() % 9; w < words_in_line; ++w) line += std::string(" ") + words[random() % 16];
    line += " id=" + std::to_string(random()) + "\n";
    out << line;
    done += line.size();
  }
}

// Real executables and libraries, in a fixed order, up to size bytes.
void CopyBinaries(const fs::path& folder, std::uint64_t size) {
  std::vector<fs::path> candidates;
  for (const char* root : {"/usr/lib/x86_64-linux-gnu", "/usr/bin", "/usr/lib"})
    for (const auto& entry : fs::directory_iterator(root))
      if (entry.is_regular_file() && !entry.is_symlink() && entry.file_size() >= 64 * 1024) candidates.push_back(entry.path());
  std::sort(candidates.begin(), candidates.end());
  std::uint64_t copied = 0;
  for (const auto& file : candidates) {
    if (copied >= size) break;
    std::uint64_t length = fs::file_size(file);
    if (copied + length > size + 8 * kMB) continue;
    fs::copy_file(file, folder / (file.parent_path().filename().string() + "_" + file.filename().string()),
                  fs::copy_options::overwrite_existing);
    copied += length;
  }
}

void Generate(const fs::path& data, double scale) {
  auto size = [scale](std::uint64_t mb) { return static_cast<std::uint64_t>(mb * kMB * scale); };
  fs::create_directories(data / "random");
  fs::create_directories(data / "text/logs");
  fs::create_directories(data / "bin");
  for (int i = 0; i < 14; ++i) WriteRandom(data / "random" / ("blob" + std::to_string(i) + ".dat"), size(10), i);
  for (int i = 0; i < 20; ++i) WriteLog(data / "text/logs" / ("server" + std::to_string(i) + ".log"), size(10), 100 + i);
  CopyBinaries(data / "bin", size(120));
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One extraction with Arc7zTool, as the launcher runs it; seconds.
double ExtractWithTool(const fs::path& library, const fs::path& archive, const fs::path& output) {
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
    failure = message.empty() ? "failed" : message;
    done.notify_all();
  };
  auto start = Clock::now();
  tool.extract(platform::FromUtf8(archive.string()), platform::FromUtf8(output.string()));
  std::unique_lock lock(mutex);
  done.wait(lock, [&] { return finished; });
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!failure.empty()) Die("Arc7zTool: " + failure);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 7;
  double scale = 1.0;
  fs::path work;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--work" && i + 1 < argc) work = argv[++i];
    else if (arg == "--scale" && i + 1 < argc) scale = std::atof(argv[++i]);
    else Die("usage: extract_bench [--rounds N] [--work DIR] [--scale F]");
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = ((work.empty() ? fs::path(tmp && *tmp ? tmp : "/tmp") : work) / "qeld-extract-bench-XXXXXX").string();
  fs::create_directories(fs::path(pattern).parent_path());
  if (!mkdtemp(pattern.data())) Die("cannot make the work folder");
  const fs::path root = workFolder = pattern;
  const fs::path data = root / "data", archive = root / "bench.7z", library = root / "ln7zxa.dll";
  const fs::path ours = root / "out-ours", theirs = root / "out-7z";

  std::cout << "generating data in " << root << std::endl;
  Generate(data, scale);
  Run({"7z", "a", "-bso0", "-bsp0", "-t7z", "-m0=lzma2", "-mx=5", archive.string(), (data / "random").string(),
       (data / "text").string(), (data / "bin").string()});
  fs::remove_all(data);
  fs::copy_file(QELD_7Z_LIBRARY, library);
  std::cout << "archive: " << fs::file_size(archive) / kMB << " MB" << std::endl;

  std::vector<double> ourTimes, theirTimes, ourCpu, theirCpu;
  long theirPeak = 0;
  auto runOurs = [&] {
    fs::remove_all(ours);
    sync();
    double cpu = OwnCpuSeconds();
    ourTimes.push_back(ExtractWithTool(library, archive, ours));
    ourCpu.push_back(OwnCpuSeconds() - cpu);
  };
  auto runTheirs = [&] {
    fs::remove_all(theirs);
    sync();
    auto start = Clock::now();
    rusage usage = Run({"7z", "x", "-y", "-bso0", "-bsp0", "-o" + theirs.string(), archive.string()});
    theirTimes.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    theirCpu.push_back(CpuSeconds(usage));
    theirPeak = std::max(theirPeak, usage.ru_maxrss);
  };
  for (int round = 0; round < rounds; ++round) {
    if (round % 2 == 0) runOurs(), runTheirs();
    else runTheirs(), runOurs();
    std::printf("round %d: ours %.2f s (cpu %.2f s), 7z %.2f s (cpu %.2f s)\n", round + 1, ourTimes.back(),
                ourCpu.back(), theirTimes.back(), theirCpu.back());
    std::fflush(stdout);
    if (round == 0) Run({"diff", "-r", "-q", ours.string(), theirs.string()});  // same output
  }

  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  double ourMedian = Median(ourTimes), theirMedian = Median(theirTimes);
  std::printf("median ours: %.2f s (cpu %.2f s)\nmedian 7z: %.2f s (cpu %.2f s)\n", ourMedian, Median(ourCpu),
              theirMedian, Median(theirCpu));
  std::printf("cpu ratio=%.3f\n", Median(theirCpu) / Median(ourCpu));
  std::printf("peak memory ours: %ld MB (whole benchmark process)\npeak memory 7z: %ld MB\n", self.ru_maxrss / 1024,
              theirPeak / 1024);
  fs::remove_all(root);
  std::printf("ratio=%.3f\n", theirMedian / ourMedian);
  return 0;
}
