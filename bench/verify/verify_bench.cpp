// Checking an installed game against its receipt: QuickCheck's time and FullCheck's throughput
// against the `cksum` command reading the same files, all from a warm page cache.
//
//   build/bench/verify/verify_bench [--files N] [--mib M] [--rounds R] [--work DIR]
//
// Generates a game of N files (default 20000) and about M MiB (default 1536): a few large files
// hold two fifths of the bytes, the rest are of mixed sizes from empty to a few hundred KiB, in
// folders of about a hundred. Its receipt is written and read back (both timed), then every
// file is read once so the page cache holds them. QuickCheck runs ten times (best time printed;
// the goal is under 100 ms for 20000 files), then FullCheck and
// `find … -type f -print0 | xargs -0 cksum > /dev/null` take turns R times (default 3). The best
// of each gives the last line, verify_ratio=<our throughput / cksum's> (goal at least 0.9). The
// load average is printed before and after, since the machine may be shared. Everything is made
// below DIR (default: a new folder in $TMPDIR or /tmp) and removed at the end.
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "sdk/game_check.h"
#include "sdk/game_receipt.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

fs::path workFolder;  // removed on every exit

[[noreturn]] void Die(const std::string& message) {
  std::cerr << "verify_bench: " << message << "\n";
  if (!workFolder.empty()) fs::remove_all(workFolder);
  std::exit(1);
}

template <class Work>
double Seconds(Work&& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  double one = 0, five = 0, fifteen = 0;
  in >> one >> five >> fifteen;
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f", one, five, fifteen);
  return text;
}

// File sizes adding up to about `total`: four large files with two fifths, the rest spread
// evenly over the powers of two from 1 byte to 512 KiB (so most files are small, as in games),
// scaled to the remaining three fifths.
std::vector<std::uint64_t> FileSizes(std::size_t count, std::uint64_t total) {
  std::mt19937_64 random(7);
  const std::size_t large = std::min<std::size_t>(4, count);
  std::vector<double> small(count - large);
  double smallSum = 0;
  for (double& size : small) {
    size = std::ldexp(1.0 + static_cast<double>(random() % 1000) / 1000, static_cast<int>(random() % 20));
    smallSum += size;
  }
  std::vector<std::uint64_t> sizes;
  const double smallShare = large ? 0.6 : 1.0;
  for (double size : small) sizes.push_back(static_cast<std::uint64_t>(size / smallSum * smallShare * total));
  sizes[0] = 0;  // an empty file too
  for (std::size_t i = 0; i < large; ++i) sizes.push_back(static_cast<std::uint64_t>(0.4 * total / large));
  std::shuffle(sizes.begin(), sizes.end(), random);
  return sizes;
}

// Writes the game and gives its receipt, each file's CRC taken from the bytes written.
HobraSdk::GameReceipt MakeGame(const fs::path& game, std::size_t count, std::uint64_t total) {
  HobraSdk::GameReceipt receipt{"1.0.0", "http://127.0.0.1/full.7z", {}};
  std::mt19937_64 random(11);
  std::vector<std::uint64_t> block(1 << 16);
  const std::vector<std::uint64_t> sizes = FileSizes(count, total);
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const std::string path = "assets/pack" + std::to_string(i / 2000) + "/group" + std::to_string(i / 100 % 20) +
                             "/item" + std::to_string(i) + ".dat";
    fs::create_directories((game / path).parent_path());
    std::ofstream out(game / path, std::ios::binary);
    uLong crc = crc32_z(0, nullptr, 0);
    for (std::uint64_t done = 0; done < sizes[i];) {
      for (auto& word : block) word = random();
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(sizes[i] - done, block.size() * 8));
      out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
      crc = crc32_z(crc, reinterpret_cast<const Bytef*>(block.data()), n);
      done += n;
    }
    if (!out) Die("cannot write " + (game / path).string());
    receipt.files.push_back({path, sizes[i], static_cast<std::uint32_t>(crc), false});
  }
  std::sort(receipt.files.begin(), receipt.files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
  return receipt;
}

void Shell(const std::string& command) {
  std::fflush(nullptr);
  const int status = std::system(command.c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Die("failed: " + command);
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t files = 20000;
  std::uint64_t mib = 1536;
  int rounds = 3;
  fs::path work;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--files" && i + 1 < argc)
      files = std::max(1L, std::atol(argv[++i]));
    else if (arg == "--mib" && i + 1 < argc)
      mib = std::max(1L, std::atol(argv[++i]));
    else if (arg == "--rounds" && i + 1 < argc)
      rounds = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--work" && i + 1 < argc)
      work = argv[++i];
    else
      Die("usage: verify_bench [--files N] [--mib M] [--rounds R] [--work DIR]");
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      ((work.empty() ? fs::path(tmp && *tmp ? tmp : "/tmp") : work) / "qeld-verify-bench-XXXXXX").string();
  fs::create_directories(fs::path(pattern).parent_path());
  if (!mkdtemp(pattern.data())) Die("cannot make the work folder");
  const fs::path root = workFolder = pattern;
  const fs::path game = root / "game", receiptFile = root / HobraSdk::kReceiptFileName;

  std::cout << "load average at start: " << LoadAverage() << std::endl;
  std::cout << "generating " << files << " files, " << mib << " MiB in " << game << std::endl;
  HobraSdk::GameReceipt receipt = MakeGame(game, files, mib * kMiB);
  std::uint64_t total = 0;
  for (const auto& file : receipt.files) total += file.size;

  double writeSeconds = 1e9, readSeconds = 1e9;
  for (int i = 0; i < 3; ++i) {
    writeSeconds = std::min(writeSeconds, Seconds([&] {
                              if (!HobraSdk::WriteReceipt(receiptFile, receipt)) Die("cannot write the receipt");
                            }));
    readSeconds = std::min(readSeconds, Seconds([&] {
                             if (HobraSdk::ReadReceipt(receiptFile) != receipt) Die("the receipt read back differs");
                           }));
  }
  std::printf("receipt of %zu files (%ju bytes): write %.1f ms, read %.1f ms\n", receipt.files.size(),
              static_cast<std::uintmax_t>(fs::file_size(receiptFile)), writeSeconds * 1e3, readSeconds * 1e3);

  const std::string cksum = "find '" + game.string() + "' -type f -print0 | xargs -0 cksum > /dev/null";
  Shell(cksum);  // warms the page cache

  double quickSeconds = 1e9;
  for (int i = 0; i < 10; ++i)
    quickSeconds = std::min(quickSeconds, Seconds([&] {
                              if (!HobraSdk::QuickCheck(receipt, game).empty()) Die("QuickCheck found damage");
                            }));
  std::printf("QuickCheck of %zu files: %.1f ms (goal < 100 ms)\n", receipt.files.size(), quickSeconds * 1e3);

  double oursBest = 1e9, cksumBest = 1e9;
  for (int round = 1; round <= rounds; ++round) {
    const double ours = Seconds([&] {
      if (!HobraSdk::FullCheck(receipt, game, [](std::uint64_t, std::uint64_t) {}).empty())
        Die("FullCheck found damage");
    });
    const double theirs = Seconds([&] { Shell(cksum); });
    oursBest = std::min(oursBest, ours);
    cksumBest = std::min(cksumBest, theirs);
    std::printf("round %d: FullCheck %.3f s (%.0f MiB/s), cksum %.3f s (%.0f MiB/s)\n", round, ours,
                static_cast<double>(total) / kMiB / ours, theirs, static_cast<double>(total) / kMiB / theirs);
  }
  std::printf("best: FullCheck %.0f MiB/s, cksum %.0f MiB/s over %ju bytes, %u hardware threads\n",
              static_cast<double>(total) / kMiB / oursBest, static_cast<double>(total) / kMiB / cksumBest,
              static_cast<std::uintmax_t>(total), std::thread::hardware_concurrency());
  std::cout << "load average at end: " << LoadAverage() << std::endl;
  fs::remove_all(root);
  std::printf("verify_ratio=%.2f\n", cksumBest / oursBest);
  return 0;
}
