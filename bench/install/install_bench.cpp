// First-start benchmark: how long a player's first start takes against downloading the package
// alone and unpacking it alone. One generated package (bench/support/bench_package.h: about
// 200 MB packed, 460 MB unpacked) is served by nginx over HTTPS on loopback at three rates:
// unlimited, 60 MB/s and 20 MB/s (MB = 10^6 bytes; nginx's limit_rate). For each rate, each round:
//   1. first start: the real launcher on a fresh scratch home, from its start to its debug line
//      "解压缩成功！" (bench/install/first_start.h), the package service answering with nginx's link;
//   2. download alone: the launcher's downloader (DownloadTool::run) into a fresh file;
//   3. unpacking alone: Arc7zTool of that complete file into a fresh folder on the same disk.
// Both unpacked folders are checked against the generated data. It prints the machine's load
// (/proc/loadavg) at the start and the end, every round (with when each step of the first start
// began: the package answer, the unpacking, the end of the download and of the unpacking), the
// three median times of each rate with the launcher's peak resident memory in its first starts
// (VmHWM, read just before it is stopped), and then one line per rate:
//   rate=<R> ratio=<x>        x = max(download alone, unpacking alone) / first start
// A launcher that downloads, then unpacks, comes out near max / sum (about 0.6 unlimited); one that
// unpacks while it downloads comes nearer 1.
//
//   build/bench/install/install_bench [--rounds N] [--scale F] [--rates LIST] [--work DIR]
//
// Defaults: 1 round (the medians of N otherwise), scale 1 (0.25 for a quick run), LIST
// "unlimited,60MB/s,20MB/s" (any subset), DIR $QELD_TEST_TMP, else $TMPDIR or /tmp. Everything
// lives in one scratch folder below DIR, removed at the end, on failure too. It starts an Xvfb of
// its own. As root it runs in a network namespace of its own, where the launcher's compiled-in
// package service port is free; as an ordinary user that port must be free on the machine.
// Between phases the disk is only synced: no caches are dropped, nothing needs privileges.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/install/first_start.h"
#include "bench/install/package_service.h"
#include "bench/support/bench_package.h"
#include "bench/support/median.h"
#include "bench/support/timed_extract.h"
#include "platform/kernel/debug_output.h"
#include "qeld_config.h"
#include "sdk/download_tool.h"
#include "tests/support/nginx_server.h"
#include "tests/support/private_network.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_certificates.h"
#include "tests/support/xvfb_server.h"

namespace {

namespace fs = std::filesystem;
using bench::kMB;
using Clock = std::chrono::steady_clock;

struct Rate {
  std::string name;              // as printed and as --rates names it
  std::string path;              // nginx's location serving at this rate
  std::uint64_t bytesPerSecond;  // 0: no limit
};

const std::vector<Rate> kRates = {
    {"unlimited", "unlimited", 0}, {"60MB/s", "60MBps", 60 * kMB}, {"20MB/s", "20MBps", 20 * kMB}};

struct Options {
  int rounds = 1;
  double scale = 1.0;
  std::vector<Rate> rates = kRates;
  fs::path work;
};

Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (i + 1 == argc) throw std::invalid_argument("no value for " + name);
    const std::string value = argv[++i];
    if (name == "--rounds") {
      options.rounds = std::atoi(value.c_str());
      if (options.rounds < 1) throw std::invalid_argument("--rounds wants a count of 1 or more");
    } else if (name == "--scale") {
      options.scale = std::atof(value.c_str());
      if (!(options.scale > 0)) throw std::invalid_argument("--scale wants a number above 0");
    } else if (name == "--work") {
      options.work = value;
    } else if (name == "--rates") {
      options.rates.clear();
      std::istringstream list(value);
      for (std::string item; std::getline(list, item, ',');) {
        const auto rate = std::find_if(kRates.begin(), kRates.end(), [&](const Rate& r) { return r.name == item; });
        if (rate == kRates.end()) throw std::invalid_argument("unknown rate " + item + " (unlimited, 60MB/s, 20MB/s)");
        options.rates.push_back(*rate);
      }
      if (options.rates.empty()) throw std::invalid_argument("--rates names no rate");
    } else {
      throw std::invalid_argument("unknown option " + name);
    }
  }
  return options;
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string line;
  std::getline(in, line);
  return line;
}

// nginx's locations: the package's folder at each rate. After each write nginx waits for its bytes
// at the rate, in whole milliseconds: with its default 32 KB buffers the wait rounds down to
// nothing at 60 MB/s (about twice the rate came through), with 1 MB ones it is within 1 %.
std::string Locations(const std::vector<Rate>& rates, const fs::path& folder) {
  std::string text;
  for (const Rate& rate : rates)
    text += "location /" + rate.path + "/ { alias " + folder.string() + "/; output_buffers 1 1m; limit_rate " +
            std::to_string(rate.bytesPerSecond) + "; }\n";
  return text;
}

// The launcher's downloader, as the launcher runs it, without the launcher; seconds. A failure it
// would retry ends the benchmark instead: its time would not be the transfer's.
double TimedDownload(const std::string& url, const fs::path& file) {
  HobraSdk::DownloadTool tool;
  tool.failCallback = [](const HobraSdk::DownloadFailure& failure) {
    throw std::runtime_error("the download failed (problem " + std::to_string(static_cast<int>(failure.problem)) +
                             ", status " + std::to_string(failure.httpStatus) + "): " + failure.detail);
  };
  const auto start = Clock::now();
  tool.run(url, file.string());
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Every file below a folder with its size, by relative path.
std::map<std::string, std::uintmax_t> FileSizes(const fs::path& folder) {
  std::map<std::string, std::uintmax_t> sizes;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) sizes[fs::relative(entry.path(), folder).string()] = entry.file_size();
  return sizes;
}

// The unpacking alone gave the generated bytes, and the first start every one of its files.
void CheckUnpacked(const fs::path& alone, const fs::path& firstStart, std::uint64_t unpackedBytes) {
  const auto expected = FileSizes(alone);
  std::uint64_t total = 0;
  for (const auto& [path, size] : expected) total += size;
  if (total != unpackedBytes)
    throw std::runtime_error("the unpacking alone gave " + std::to_string(total) + " bytes, not " +
                             std::to_string(unpackedBytes));
  const auto got = FileSizes(firstStart);
  for (const auto& [path, size] : expected) {
    const auto found = got.find(path);
    if (found == got.end() || found->second != size)
      throw std::runtime_error("the first start did not unpack " + path + " whole");
  }
}

struct Times {
  std::vector<double> firstStart, download, unpacking;
  double peakRssMb = 0;
};

int Run(const Options& options) {
  // First, while this process has no thread: only the calling thread and later ones move.
  const bool privateNetwork = testing_support::EnterPrivateNetwork();
  if (std::string(QELD_PACKAGE_SERVICE_URL) != "http://127.0.0.1:" + std::to_string(QELD_PUBLISHER_PORT))
    throw std::runtime_error("the launcher's package service (" QELD_PACKAGE_SERVICE_URL
                             ") is not on loopback's publisher port");
  // The downloader's and the extraction's debug lines here (a speed line several times a second)
  // would bury the report; the launcher's are read from its own output.
  platform::SetDebugOutputHook([](std::string_view) {}, false);
  std::printf("load at start: %s\n", LoadAverage().c_str());
  if (!options.work.empty()) setenv("QELD_TEST_TMP", options.work.c_str(), 1);  // where ScratchDir goes
  const testing_support::ScratchDir scratch;
  std::printf("work folder: %s%s\n", scratch.path().c_str(), privateNetwork ? " (network namespace of its own)" : "");
  std::fflush(stdout);

  const fs::path www = scratch / "www", package = www / "package.7z";
  fs::create_directories(www);
  const std::uint64_t unpackedBytes = bench::MakeBenchPackage(scratch / "staging", package, options.scale);
  const std::uint64_t packageBytes = fs::file_size(package);
  const testing_support::TestCertificateAuthority authority(scratch / "ca");
  setenv("SSL_CERT_FILE", authority.caFile().c_str(), 1);  // for our downloader and the launcher
  testing_support::NginxServer nginx(scratch / "nginx", {www, authority.issue("cdn"), Locations(options.rates, www)});
  const testing_support::XvfbServer display("1920x1080x24");
  bench::PackageService service(QELD_PUBLISHER_PORT);
  std::printf("package: %.1f MB packed, %.1f MB unpacked, served by nginx over HTTPS on loopback\n",
              double(packageBytes) / kMB, double(unpackedBytes) / kMB);
  std::fflush(stdout);

  for (const Rate& rate : options.rates) {
    const std::string url = nginx.url("/" + rate.path + "/package.7z");
    service.setPackageLink(url);
    // Generous: the transfer three times over and unpacking at 5 MB/s.
    const std::chrono::seconds patience(120 + unpackedBytes / (5 * kMB) +
                                        (rate.bytesPerSecond ? 3 * packageBytes / rate.bytesPerSecond : 0));
    Times times;
    for (int round = 1; round <= options.rounds; ++round) {
      const fs::path world = scratch / "world", downloaded = scratch / "download.7z", unpacked = scratch / "unpacked";
      sync();
      const bench::FirstStart first = bench::RunFirstStart(QELD_LAUNCHER_PATH, world, patience);
      sync();
      const double download = TimedDownload(url, downloaded);
      if (fs::file_size(downloaded) != packageBytes) throw std::runtime_error("the download alone is not whole");
      sync();
      const double unpacking = bench::TimedExtract(QELD_7Z_LIBRARY, downloaded, unpacked);
      CheckUnpacked(unpacked, bench::UnpackedGameFolder(world), unpackedBytes);
      for (const fs::path& done : {world, downloaded, unpacked}) fs::remove_all(done);

      times.firstStart.push_back(first.seconds);
      times.download.push_back(download);
      times.unpacking.push_back(unpacking);
      times.peakRssMb = std::max(times.peakRssMb, first.peakRssMb);
      std::printf(
          "rate=%s round %d: first start %.2f s (launcher peak RSS %.1f MB), download alone %.2f s "
          "(%.1f MB/s), unpacking alone %.2f s\n",
          rate.name.c_str(), round, first.seconds, first.peakRssMb, download, double(packageBytes) / kMB / download,
          unpacking);
      std::printf("rate=%s round %d: first start's steps: %s\n", rate.name.c_str(), round, first.steps.c_str());
      std::fflush(stdout);
    }
    const double firstStart = bench::Median(times.firstStart), download = bench::Median(times.download),
                 unpacking = bench::Median(times.unpacking);
    std::printf("rate=%s first start: %.2f s (median of %d), launcher peak RSS %.1f MB (highest)\n", rate.name.c_str(),
                firstStart, options.rounds, times.peakRssMb);
    std::printf("rate=%s download alone: %.2f s\n", rate.name.c_str(), download);
    std::printf("rate=%s unpacking alone: %.2f s\n", rate.name.c_str(), unpacking);
    std::printf("rate=%s ratio=%.2f\n", rate.name.c_str(), std::max(download, unpacking) / firstStart);
    std::fflush(stdout);
  }
  std::printf("load at end: %s\n", LoadAverage().c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  try {
    options = Parse(argc, argv);
  } catch (const std::invalid_argument& error) {
    std::fprintf(stderr,
                 "install_bench: %s\nusage: install_bench [--rounds N] [--scale F] [--rates LIST] [--work DIR]\n",
                 error.what());
    return 2;
  }
  try {
    return Run(options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "install_bench: %s\n", error.what());
    return 1;
  }
}
