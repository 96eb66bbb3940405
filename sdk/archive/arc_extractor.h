// ArcExtractor: extracts the items of an archive file of its format into a folder: all of them,
// or only those of some paths.
// Owned by one thread; its receivers are called from the library's threads, one at a time.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/com/com_ptr.h"
#include "sdk/archive/arc_archive_opener.h"
#include "sdk/archive/arc_input_archive.h"
#include "sdk/archive/archive_items.h"

namespace arc7z {

class ArcExtractor : public ArcArchiveOpener {
 public:
  using ArcArchiveOpener::ArcArchiveOpener;

  // Extracts every item, or when onlyPaths is set only the items of those paths ("/"-separated,
  // UTF-8; a path the archive does not hold is skipped), making the folders they lie in as needed
  // and touching nothing else in the output folder. Returns the files and links written, in the
  // archive's order. Throws ArcException with the failure's text. Files written before a failure
  // stay; the item being written when it happened is removed.
  std::vector<ArchiveItem> extract(const std::wstring& archivePath, std::wstring outputDir,
                                   const std::optional<std::vector<std::string>>& onlyPaths = std::nullopt) const;
  // The same for the archive `stream` reads; archivePath names it in messages (and gives an item
  // without a name the archive's name).
  std::vector<ArchiveItem> extract(platform::ComPtr<IInStream> stream, const std::wstring& archivePath,
                                   std::wstring outputDir,
                                   const std::optional<std::vector<std::string>>& onlyPaths = std::nullopt) const;

 private:
  std::vector<ArchiveItem> extract(const ArcInputArchive& archive, const std::wstring& archivePath,
                                   std::wstring outputDir,
                                   const std::optional<std::vector<std::string>>& onlyPaths) const;
};

}  // namespace arc7z
