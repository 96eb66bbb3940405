/*
 * Extracts an archive, opened from a path or from a stream, into a folder. Each public extract
 * opens an ArcInputArchive and passes it to the private one. That one lists the items, runs the
 * library's Extract through a FileExtractCallback, and then either discards the unfinished item
 * and throws, or finishes the folders and returns the items written.
 */
#include "sdk/archive/arc_extractor.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/codepage/codepage.h"
#include "platform/kernel/path_separator.h"
#include "sdk/archive/arc_exception.h"
#include "sdk/archive/arc_input_archive.h"
#include "sdk/archive/file_extract_callback.h"
#include "sdk/archive/unpack_room.h"

namespace arc7z {

namespace {

// With a null index array, this count asks Extract for every item.
constexpr std::uint32_t kAllItems = 0xFFFFFFFF;

// A failure no callback put into words (a write on a full disk, say): the system's words for the
// errno a stream carried up, or the code.
std::wstring UnnamedFailure(HRESULT result) {
  const auto code = static_cast<std::uint32_t>(result);
  // Codes made by HResultFromErrno share its top 16 bits: errno 28 gives 0x8800001C, whose top
  // half 0x8800 matches, so strerror(28) supplies the words.
  if ((code >> 16) == (static_cast<std::uint32_t>(HResultFromErrno(0)) >> 16))
    return platform::FromUtf8(std::strerror(static_cast<int>(code & 0xFFFF)));
  char text[32];
  // Any other code is shown as eight hex digits, for example "error 0x80004005".
  std::snprintf(text, sizeof text, "error 0x%08X", code);
  return platform::FromUtf8(text);
}

}  // namespace

std::vector<ArchiveItem> ArcExtractor::extract(const std::wstring& archivePath, std::wstring outputDir,
                                               const std::optional<std::vector<std::string>>& onlyPaths) const {
  const ArcInputArchive archive(*this, archivePath);
  return extract(archive, archivePath, std::move(outputDir), onlyPaths);
}

std::vector<ArchiveItem> ArcExtractor::extract(platform::ComPtr<IInStream> stream, const std::wstring& archivePath,
                                               std::wstring outputDir,
                                               const std::optional<std::vector<std::string>>& onlyPaths) const {
  const ArcInputArchive archive(*this, std::move(stream), archivePath);
  return extract(archive, archivePath, std::move(outputDir), onlyPaths);
}

std::vector<ArchiveItem> ArcExtractor::extract(const ArcInputArchive& archive, const std::wstring& archivePath,
                                               std::wstring outputDir,
                                               const std::optional<std::vector<std::string>>& onlyPaths) const {
  // Item paths are appended to this folder, so it must end in a separator; an empty folder stays
  // empty.
  if (!outputDir.empty() && outputDir.back() != platform::kWidePathSeparator) outputDir += platform::kWidePathSeparator;
  std::optional<std::vector<ArchiveItem>> items = ListItems(archive, library());
  if (!items) throw ArcException(L"Cannot read the items of archive '" + archivePath + L"'");
  // Extract wants the indices sorted and unique: unsorted, a solid block is decoded again.
  std::optional<std::vector<std::uint32_t>> only;
  if (onlyPaths) only = IndicesOfPaths(*items, *onlyPaths);
  if (wantsRoom()) reportRoom(BytesToUnpack(*items, platform::ToUtf8(outputDir), only ? &*only : nullptr));

  auto callback = FileExtractCallback::Create(*this, archive, archivePath, outputDir);
  HRESULT result = S_OK;
  // When onlyPaths matched nothing, Extract is not called at all and result stays S_OK.
  if (!only)
    result = archive.archive()->Extract(nullptr, kAllItems, /*testMode=*/0, callback.get());
  else if (!only->empty())
    result = archive.archive()->Extract(only->data(), static_cast<std::uint32_t>(only->size()), /*testMode=*/0,
                                        callback.get());
  // Runs before the failure check, so links that point out of the output folder are removed even
  // when extraction fails.
  callback->RemoveLinksLeavingTheOutputFolder(*items);
  // A counted item error fails the extraction even if the library reported success.
  if (result != S_OK || callback->errorCount() > 0) {
    callback->DiscardUnfinishedItem();
    std::wstring why = callback->lastError();
    // The callback's own message takes precedence, and the code travels with the exception either
    // way.
    throw ArcException(why.empty() ? UnnamedFailure(result) : why, result);
  }
  callback->FinishFolders();

  std::vector<std::uint32_t> written = callback->ExtractedFiles();
  // Sorting the indices puts the files in the archive's order; an index beyond the item list is
  // dropped.
  std::sort(written.begin(), written.end());
  std::vector<ArchiveItem> files;
  files.reserve(written.size());
  for (std::uint32_t index : written)
    if (index < items->size()) files.push_back((*items)[index]);
  return files;
}

}  // namespace arc7z
