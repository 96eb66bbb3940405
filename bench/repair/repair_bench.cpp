// Repair benchmark: a package of one block per file (random data, stored: every block as long as
// its file) served by nginx over HTTPS on loopback; one file of the unpacked game is damaged. A
// round fetches what repairing it needs by range (headers and one block) and, for comparison,
// downloads the whole package with the launcher's downloader. Prints the bytes each takes, the
// median times, and repair_fetch_ratio=<fetched / package> (the goal: below 0.2).
//
// Usage: repair_bench [--files N] [--file-mib M] [--rounds R]   (defaults: 20 files of 16 MiB, 3 rounds)
// Everything lives in a fresh folder in memory where there is one (QELD_TEST_TMP=/dev/shm), so
// that the disk does not blur the comparison; it is removed at the end.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "qeld_config.h"
#include "sdk/archive/arc7z_library.h"
#include "sdk/archive/arc_extractor.h"
#include "sdk/download_tool.h"
#include "sdk/repair_fetch.h"
#include "tests/support/nginx_server.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/seven_zip.h"
#include "tests/support/test_certificates.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMiB = 1024 * 1024;

struct Options {
  int files = 20;
  std::size_t fileMiB = 16;
  int rounds = 3;
};

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const long value = std::strtol(argv[i + 1], nullptr, 10);
    if (value <= 0) throw std::runtime_error("not a positive number: " + std::string(argv[i + 1]));
    if (name == "--files")
      options.files = static_cast<int>(value);
    else if (name == "--file-mib")
      options.fileMiB = static_cast<std::size_t>(value);
    else if (name == "--rounds")
      options.rounds = static_cast<int>(value);
    else
      throw std::runtime_error("unknown option " + name);
  }
  return options;
}

void writeRandomFile(const fs::path& path, std::size_t size, unsigned seed) {
  fs::create_directories(path.parent_path());
  std::mt19937_64 random(seed);
  std::vector<std::uint64_t> words(size / sizeof(std::uint64_t));
  for (auto& word : words) word = random();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(words.data()),
             static_cast<std::streamsize>(words.size() * sizeof(std::uint64_t)));
}

double seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int run(const Options& options) {
  if (!std::getenv("QELD_TEST_TMP") && fs::is_directory("/dev/shm")) setenv("QELD_TEST_TMP", "/dev/shm", 1);
  testing_support::ScratchDir scratch;
  const testing_support::TestCertificateAuthority authority(scratch / "ca");
  setenv("SSL_CERT_FILE", authority.caFile().c_str(), 1);

  for (int i = 0; i < options.files; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "data/part%02d.bin", i);
    writeRandomFile(scratch / "files" / name, options.fileMiB * kMiB + 4096 * static_cast<std::size_t>(i),
                    static_cast<unsigned>(i + 1));
  }
  const fs::path package = scratch / "www/package.7z";
  if (!testing_support::Pack7z(scratch / "files", package, "-t7z -mx=0 -ms=1f"))
    throw std::runtime_error("7z could not pack the package");
  const std::uint64_t packageBytes = fs::file_size(package);
  const std::string damaged = "data/part07.bin";
  const std::wstring library = platform::FromUtf8(QELD_7Z_LIBRARY);

  testing_support::NginxServer nginx(scratch / "nginx",
                                     testing_support::NginxOptions{scratch / "www", authority.issue("cdn")});
  const std::string url = nginx.url("/package.7z");
  std::printf("package: %d blocks, %llu bytes, served by nginx over HTTPS on loopback\n", options.files,
              static_cast<unsigned long long>(packageBytes));

  std::vector<double> ranged, whole;
  std::uint64_t fetched = 0;
  for (int round = 0; round < options.rounds; ++round) {
    const fs::path sparse = scratch / "repair.7z";
    const auto start = Clock::now();
    const std::optional<HobraSdk::RepairFetchResult> result =
        HobraSdk::fetchRepairBlocks(library, url, {damaged}, sparse, nullptr);
    ranged.push_back(seconds(Clock::now() - start));
    if (!result) throw std::runtime_error("the ranged fetch fell back");
    fetched = result->fetchedBytes;

    // The damaged file, extracted from what was fetched, is the packed one.
    const arc7z::Arc7zLibrary extraction(library);
    arc7z::ArcExtractor(extraction, arc7z::kFormat7z)
        .extract(platform::FromUtf8(sparse.string()), platform::FromUtf8((scratch / "game").string()),
                 std::vector<std::string>{damaged});
    if (readFile(scratch / "game" / damaged) != readFile(scratch / "files" / damaged))
      throw std::runtime_error("the repaired file differs from the packed one");
    fs::remove(sparse);
    fs::remove_all(scratch / "game");

    const fs::path copy = scratch / "whole.7z";
    HobraSdk::DownloadTool tool;
    const auto wholeStart = Clock::now();
    tool.run(url, copy.string());
    whole.push_back(seconds(Clock::now() - wholeStart));
    if (fs::file_size(copy) != packageBytes) throw std::runtime_error("the whole download is incomplete");
    fs::remove(copy);
  }

  const double ratio = static_cast<double>(fetched) / static_cast<double>(packageBytes);
  std::printf("ranged fetch: %llu bytes, median %.3f s\n", static_cast<unsigned long long>(fetched), median(ranged));
  std::printf("whole package: %llu bytes, median %.3f s\n", static_cast<unsigned long long>(packageBytes),
              median(whole));
  std::printf("time_ratio=%.3f\n", median(ranged) / median(whole));
  std::printf("repair_fetch_ratio=%.4f\n", ratio);
  return ratio < 0.2 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(parse(argc, argv));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "repair_bench: %s\n", error.what());
    return 2;
  }
}
