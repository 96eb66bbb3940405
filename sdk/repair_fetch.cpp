#include "sdk/repair_fetch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/kernel/debug_output.h"
#include "platform/kernel/private_folder.h"
#include "sdk/archive/arc7z_library.h"
#include "sdk/archive/arc_exception.h"
#include "sdk/archive/archive_blocks.h"
#include "sdk/archive/archive_items.h"
#include "sdk/archive_header_fetch.h"
#include "sdk/range_fetch.h"

namespace HobraSdk {
namespace {

// A range that broke off is asked for what it still lacks, twice more at the most.
constexpr int kRangeAttempts = 3;

// The sparse file, open for writing at offsets (never through a link, only in a folder that
// nobody else can write to); removed again unless kept.
class SparseFile {
 public:
  explicit SparseFile(std::filesystem::path path) : path_(std::move(path)) {
    fd_ = platform::OpenInPrivateFolder(path_.string(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  ~SparseFile() {
    if (fd_ < 0) return;  // nothing of ours was made
    ::close(fd_);
    if (!kept_) ::unlink(path_.c_str());
  }
  SparseFile(const SparseFile&) = delete;
  SparseFile& operator=(const SparseFile&) = delete;

  // Opened and as long as `length`, with nothing stored yet (no block of the disk taken).
  bool setLength(std::uint64_t length) const { return fd_ >= 0 && ::ftruncate(fd_, static_cast<off_t>(length)) == 0; }
  bool write(std::uint64_t offset, std::span<const std::uint8_t> bytes) const {
    while (!bytes.empty()) {
      const ssize_t written = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return false;
      bytes = bytes.subspan(static_cast<std::size_t>(written));
      offset += static_cast<std::uint64_t>(written);
    }
    return true;
  }
  std::string error() const { return path_.string() + ": " + std::strerror(errno); }
  void keep() { kept_ = true; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  bool kept_ = false;
};

// One block's bytes from the server into the file at its offset; false with `why` set when they
// did not all arrive.
bool fetchBlock(RangeFetcher& fetcher, const arc7z::ArchiveSpan& block, const SparseFile& file,
                const std::function<void(std::uint64_t)>& arrived, std::string& why) {
  std::uint64_t offset = block.offset;
  const RangeSink toFile = [&](std::span<const std::uint8_t> piece) {
    if (!file.write(offset, piece)) {
      why = file.error();
      return false;
    }
    offset += piece.size();
    arrived(piece.size());
    return true;
  };
  return fetcher.fetchTo(block.offset, block.size, toFile, why);
}

// What a repair fetches: the header's pieces and the blocks that hold the files.
struct RepairPlan {
  std::uint64_t archiveBytes = 0;
  ArchiveHeaderPieces header;
  std::vector<arc7z::ArchiveSpan> blocks;
  std::uint64_t bytes = 0;  // the header's and the blocks'
};

// Reads the header by range and finds the blocks the files of `paths` lie in; nullopt with `why`
// set when that cannot be done or would not save much.
std::optional<RepairPlan> planRepair(RangeFetcher& fetcher, const std::wstring& libraryPath,
                                     const std::vector<std::string>& paths, std::string& why) {
  std::optional<ArchiveHeaderPieces> header = fetchArchiveHeader(fetcher, why);
  if (!header) return std::nullopt;
  RepairPlan plan{*fetcher.fileBytes(), std::move(*header), {}, 0};
  std::optional<std::vector<arc7z::ArchiveItem>> items;
  try {
    const arc7z::Arc7zLibrary library(libraryPath);
    items = arc7z::ItemsFromPieces(library, plan.archiveBytes, plan.header.pieces, why);
  } catch (const arc7z::ArcException& error) {
    why = error.what();
  }
  if (!items) return std::nullopt;
  std::vector<std::string> missing;
  const std::vector<std::uint32_t> indices = arc7z::IndicesOfPaths(*items, paths, &missing);
  if (!missing.empty()) {
    why = "压缩包中没有 " + missing.front();
    return std::nullopt;
  }
  const std::optional<std::vector<arc7z::ArchiveSpan>> spans = arc7z::BlockSpans(*items, plan.header.headerStart, why);
  if (!spans) return std::nullopt;
  if (spans->size() < 2) {
    why = "压缩包只有 " + std::to_string(spans->size()) + " 个块";
    return std::nullopt;
  }
  std::uint64_t blockBytes = 0;
  for (std::uint32_t block : arc7z::BlocksOfItems(*items, indices)) {
    plan.blocks.push_back((*spans)[block]);
    blockBytes += (*spans)[block].size;
  }
  if (blockBytes > plan.archiveBytes / 2) {
    why = "所需的块占压缩包的大半（" + std::to_string(blockBytes) + " / " + std::to_string(plan.archiveBytes) + "）";
    return std::nullopt;
  }
  plan.bytes = blockBytes;
  for (const arc7z::ArchivePiece& piece : plan.header.pieces) plan.bytes += piece.bytes.size();
  return plan;
}

std::optional<RepairFetchResult> fetchBlocks(const std::wstring& libraryPath, const std::string& url,
                                             const std::vector<std::string>& paths,
                                             const std::filesystem::path& sparseFile,
                                             const RepairFetchProgress& progress, std::string& why) {
  RangeFetcher fetcher(url, std::nullopt, kRangeAttempts);
  const std::optional<RepairPlan> plan = planRepair(fetcher, libraryPath, paths, why);
  if (!plan) return std::nullopt;

  SparseFile file(sparseFile);
  if (!file.setLength(plan->archiveBytes)) {
    why = file.error();
    return std::nullopt;
  }
  RepairFetchResult result{plan->archiveBytes, 0};
  for (const arc7z::ArchivePiece& piece : plan->header.pieces) {
    if (!file.write(piece.offset, piece.bytes)) {
      why = file.error();
      return std::nullopt;
    }
    result.fetchedBytes += piece.bytes.size();
  }
  const auto arrived = [&](std::uint64_t bytes) {
    result.fetchedBytes += bytes;
    if (progress) progress(result.fetchedBytes, plan->bytes);
  };
  arrived(0);
  for (const arc7z::ArchiveSpan& block : plan->blocks)
    if (!fetchBlock(fetcher, block, file, arrived, why)) return std::nullopt;
  file.keep();
  OutputDebugStringA(("按块修复：" + std::to_string(plan->blocks.size()) + " 块，" +
                      std::to_string(result.fetchedBytes) + " / " + std::to_string(result.archiveBytes) + " 字节")
                         .c_str());
  return result;
}

}  // namespace

std::optional<RepairFetchResult> fetchRepairBlocks(const std::wstring& libraryPath, const std::string& url,
                                                   const std::vector<std::string>& paths,
                                                   const std::filesystem::path& sparseFile,
                                                   const RepairFetchProgress& progress) {
  std::string why;
  std::optional<RepairFetchResult> result = fetchBlocks(libraryPath, url, paths, sparseFile, progress, why);
  if (!result) OutputDebugStringA(("无法按块修复：" + why).c_str());
  return result;
}

}  // namespace HobraSdk
