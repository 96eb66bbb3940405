// ArcExtractor: extracts every item of an archive file of its format into a folder.
// Owned by one thread; its receivers are called from the library's threads, one at a time.
#pragma once

#include <string>

#include "sdk/archive/arc_archive_opener.h"

namespace arc7z {

class ArcExtractor : public ArcArchiveOpener {
 public:
  using ArcArchiveOpener::ArcArchiveOpener;

  // Throws ArcException with the failure's text. Files written before a failure stay; the item
  // being written when it happened is removed.
  void extract(const std::wstring& archivePath, std::wstring outputDir) const;
};

}  // namespace arc7z
