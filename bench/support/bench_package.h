// The generated game package of the extraction and first-start benchmarks: about 460 MB of mixed
// data (random bytes that do not compress, log-like text that compresses well, real executables
// and libraries from /usr/lib) packed with `7z a -m0=lzma2 -mx=5` into about 200 MB. `scale`
// shrinks or grows every part alike. The same scale gives the same bytes on the same machine.
#pragma once

#include <cstdint>
#include <filesystem>

namespace bench {

inline constexpr std::uint64_t kMB = 1000 * 1000;

// Generates the data in `staging` (created), packs it into `archive` and removes `staging`.
// Returns the bytes the archive unpacks to. Throws std::runtime_error when `7z` fails.
std::uint64_t MakeBenchPackage(const std::filesystem::path& staging, const std::filesystem::path& archive,
                               double scale);

}  // namespace bench
