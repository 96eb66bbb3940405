// Extraction benchmark: Arc7zTool against `7z x` on one generated archive, to the same disk.
//
//   build/bench/extract/extract_bench [--rounds N] [--work DIR] [--scale F]
//
// Generates about 460 MB of mixed data (random bytes, log-like text, real binaries from /usr/lib)
// and packs it with `7z a -m0=lzma2 -mx=5` (about 200 MB; bench/support/bench_package.h), then
// extracts it N times with each tool, alternating which goes first, with the output removed and the
// disk synced before every run. Prints every run, both medians, each side's peak resident memory
// and, as the last line, ratio=<7z seconds / our seconds> (wall clock; the CPU-time ratio is
// printed before it, as it is steadier on a shared machine). Everything is generated below DIR
// (default: a new folder in $TMPDIR or /tmp) and removed at the end. --scale shrinks or grows the
// data.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "bench/support/bench_package.h"
#include "bench/support/median.h"
#include "bench/support/run_program.h"
#include "bench/support/timed_extract.h"
#include "qeld_config.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using bench::kMB;
using bench::Median;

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

int Main(int argc, char** argv) {
  int rounds = 7;
  double scale = 1.0;
  fs::path work;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc)
      rounds = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--work" && i + 1 < argc)
      work = argv[++i];
    else if (arg == "--scale" && i + 1 < argc)
      scale = std::atof(argv[++i]);
    else
      Die("usage: extract_bench [--rounds N] [--work DIR] [--scale F]");
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      ((work.empty() ? fs::path(tmp && *tmp ? tmp : "/tmp") : work) / "qeld-extract-bench-XXXXXX").string();
  fs::create_directories(fs::path(pattern).parent_path());
  if (!mkdtemp(pattern.data())) Die("cannot make the work folder");
  const fs::path root = workFolder = pattern;
  const fs::path data = root / "data", archive = root / "bench.7z", library = root / "ln7zxa.dll";
  const fs::path ours = root / "out-ours", theirs = root / "out-7z";

  std::cout << "generating data in " << root << std::endl;
  bench::MakeBenchPackage(data, archive, scale);
  fs::copy_file(QELD_7Z_LIBRARY, library);
  std::cout << "archive: " << fs::file_size(archive) / kMB << " MB" << std::endl;

  std::vector<double> ourTimes, theirTimes, ourCpu, theirCpu;
  long theirPeak = 0;
  auto runOurs = [&] {
    fs::remove_all(ours);
    sync();
    double cpu = OwnCpuSeconds();
    ourTimes.push_back(bench::TimedExtract(library, archive, ours));
    ourCpu.push_back(OwnCpuSeconds() - cpu);
  };
  auto runTheirs = [&] {
    fs::remove_all(theirs);
    sync();
    auto start = Clock::now();
    rusage usage = bench::RunProgram({"7z", "x", "-y", "-bso0", "-bsp0", "-o" + theirs.string(), archive.string()});
    theirTimes.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    theirCpu.push_back(CpuSeconds(usage));
    theirPeak = std::max(theirPeak, usage.ru_maxrss);
  };
  for (int round = 0; round < rounds; ++round) {
    if (round % 2 == 0)
      runOurs(), runTheirs();
    else
      runTheirs(), runOurs();
    std::printf("round %d: ours %.2f s (cpu %.2f s), 7z %.2f s (cpu %.2f s)\n", round + 1, ourTimes.back(),
                ourCpu.back(), theirTimes.back(), theirCpu.back());
    std::fflush(stdout);
    if (round == 0) bench::RunProgram({"diff", "-r", "-q", ours.string(), theirs.string()});  // same output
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

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception& error) {  // a program or the extraction failed
    Die(error.what());
  }
}
