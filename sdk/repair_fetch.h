// Fetching for a repair only what it needs of a 7z package: its headers and the compressed
// blocks that hold the damaged files, each by an HTTP range request, written at their own offsets
// into a sparse file as long as the package. The extraction opens that file like the whole package
// and, told to extract only those files, reads nothing else. Safe from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace HobraSdk {

struct RepairFetchResult {
  std::uint64_t archiveBytes = 0;  // the package's length
  std::uint64_t fetchedBytes = 0;  // the bytes fetched: headers and blocks
};

// Bytes fetched so far of those to fetch; called now and then from the calling thread.
using RepairFetchProgress = std::function<void(std::uint64_t doneBytes, std::uint64_t totalBytes)>;

// Fetches into sparseFile (replaced) the pieces of the package at url that extracting `paths`
// reads. nullopt, with a debug line saying why, when that would not save much over the whole
// package (one block, or blocks that make up most of it), the server does not answer ranges, the
// header cannot be read, or a transfer fails: the caller then downloads the whole package.
// The extraction library is loaded from libraryPath.
std::optional<RepairFetchResult> fetchRepairBlocks(const std::wstring& libraryPath, const std::string& url,
                                                   const std::vector<std::string>& paths,
                                                   const std::filesystem::path& sparseFile,
                                                   const RepairFetchProgress& progress);

}  // namespace HobraSdk
