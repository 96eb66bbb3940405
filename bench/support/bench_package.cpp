/*
 * Builds the benchmark package. Generate fills the staging folder with incompressible random
 * blobs, log-like text and copied system binaries, each sized by scale. FileBytes totals what was
 * written. 7z, run through RunProgram, packs the three folders, and then staging is removed. Every
 * generated file has a fixed seed, and candidate binaries are sorted, so one scale repeats its
 * bytes on one machine.
 */
#include "bench/support/bench_package.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/support/run_program.h"

namespace fs = std::filesystem;

namespace bench {
namespace {

void WriteRandom(const fs::path& file, std::uint64_t size, unsigned seed) {
  std::mt19937_64 random(seed);
  std::ofstream out(file, std::ios::binary);
  // A block of 1 << 16 words is 512 KiB, refilled each pass. 10 MB takes 19 full blocks and a last
  // write of 38528 bytes.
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
  static const char* words[] = {"request", "player", "session", "asset", "download", "patch",  "shader",  "login",
                                "timeout", "retry",  "cache",   "chunk", "verified", "queued", "texture", "sound"};
  std::mt19937 random(seed);
  std::ofstream out(file, std::ios::binary);
  std::string line;
  // done counts whole lines, so a file may end up to one line longer than size.
  for (std::uint64_t done = 0, n = 0; done < size; ++n) {
    // The clock fields come from the line number n, not real time: the first advances every 600000
    // lines, the second every 10000, and each stays between 10 and 59.
    line = "2026-12-11 14:" + std::to_string(10 + n / 600000 % 50) + ":" + std::to_string(10 + n / 10000 % 50) + "." +
           std::to_string(n % 1000) + " [" + levels[random() % 4] + "] worker-" + std::to_string(random() % 16) + ":";
    // Each line gets 4 to 12 words.
    for (int w = 0, words_in_line = 4 + random() % 9; w < words_in_line; ++w)
      line += std::string(" ") + words[random() % 16];
    line += " id=" + std::to_string(random()) + "\n";
    out << line;
    done += line.size();
  }
}

// Real executables and libraries, in a fixed order, up to size bytes.
void CopyBinaries(const fs::path& folder, std::uint64_t size) {
  std::vector<fs::path> candidates;
  // directory_iterator without an error_code throws when one of these folders does not exist.
  for (const char* root : {"/usr/lib/x86_64-linux-gnu", "/usr/bin", "/usr/lib"})
    for (const auto& entry : fs::directory_iterator(root))
      if (entry.is_regular_file() && !entry.is_symlink() && entry.file_size() >= 64 * 1024)
        candidates.push_back(entry.path());
  // Sorting gives a fixed order, so the same machine picks the same files.
  std::sort(candidates.begin(), candidates.end());
  std::uint64_t copied = 0;
  for (const auto& file : candidates) {
    if (copied >= size) break;
    std::uint64_t length = fs::file_size(file);
    // A file that would pass size by more than 8 MB is skipped, but later ones are still tried. At
    // 110 of 120 MB a 20 MB file is skipped (130 > 128) and a 15 MB one is taken.
    if (copied + length > size + 8 * kMB) continue;
    // The parent folder's name is prefixed so that files of the same name in different roots do
    // not overwrite each other.
    fs::copy_file(file, folder / (file.parent_path().filename().string() + "_" + file.filename().string()),
                  fs::copy_options::overwrite_existing);
    copied += length;
  }
}

void Generate(const fs::path& data, double scale) {
  // Scale 0.5 makes size(10) 5000000 bytes.
  auto size = [scale](std::uint64_t mb) { return static_cast<std::uint64_t>(mb * kMB * scale); };
  fs::create_directories(data / "random");
  fs::create_directories(data / "text/logs");
  fs::create_directories(data / "bin");
  // Random blobs use seeds 0 to 13 and logs 100 to 119, so no two files share a seed.
  for (int i = 0; i < 14; ++i) WriteRandom(data / "random" / ("blob" + std::to_string(i) + ".dat"), size(10), i);
  for (int i = 0; i < 20; ++i)
    WriteLog(data / "text/logs" / ("server" + std::to_string(i) + ".log"), size(10), 100 + i);
  CopyBinaries(data / "bin", size(120));
}

std::uint64_t FileBytes(const fs::path& folder) {
  std::uint64_t bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) bytes += entry.file_size();
  return bytes;
}

}  // namespace

std::uint64_t MakeBenchPackage(const fs::path& staging, const fs::path& archive, double scale) {
  Generate(staging, scale);
  // Counted before packing because staging is removed afterwards.
  const std::uint64_t unpacked = FileBytes(staging);
  // -bso0 and -bsp0 silence 7z's output and progress. When 7z fails RunProgram throws, and staging
  // is left in place.
  RunProgram({"7z", "a", "-bso0", "-bsp0", "-t7z", "-m0=lzma2", "-mx=5", archive.string(),
              (staging / "random").string(), (staging / "text").string(), (staging / "bin").string()});
  fs::remove_all(staging);
  return unpacked;
}

}  // namespace bench
