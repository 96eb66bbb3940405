#include "sdk/archive/arc_extractor.h"

#include <cstdint>

#include "platform/codepage/codepage.h"
#include "platform/kernel/path_separator.h"
#include "sdk/archive/arc_exception.h"
#include "sdk/archive/arc_input_archive.h"
#include "sdk/archive/file_extract_callback.h"
#include "sdk/archive/unpack_room.h"

namespace arc7z {

namespace {
constexpr std::uint32_t kAllItems = 0xFFFFFFFF;
}

void ArcExtractor::extract(const std::wstring& archivePath, std::wstring outputDir) const {
  ArcInputArchive archive(*this, archivePath);
  if (!outputDir.empty() && outputDir.back() != platform::kWidePathSeparator) outputDir += platform::kWidePathSeparator;
  if (wantsRoom()) reportRoom(BytesToUnpack(archive, library(), platform::ToUtf8(outputDir)));
  auto callback = FileExtractCallback::Create(*this, archive, archivePath, outputDir);
  HRESULT result = archive.archive()->Extract(nullptr, kAllItems, /*testMode=*/0, callback.get());
  callback->RemoveLinksLeavingTheOutputFolder();
  // A counted item error fails the extraction even if the library reported success.
  if (result != S_OK || callback->errorCount() > 0) {
    callback->DiscardUnfinishedItem();
    throw ArcException(callback->lastError(), result);
  }
  callback->FinishFolders();
}

}  // namespace arc7z
