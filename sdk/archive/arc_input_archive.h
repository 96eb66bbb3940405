// ArcInputArchive: one archive file opened by the library (its archive object and our input
// stream), closed and released when it goes. Owned by one thread; the library's extraction
// threads may read item properties through it while Extract runs.
#pragma once

#include <string>

#include "platform/com/com_ptr.h"
#include "sdk/archive/arc_archive_opener.h"
#include "sdk/archive/arc_interfaces.h"
#include "sdk/archive/prop_variant.h"

namespace arc7z {

class ArcInputArchive {
 public:
  // Opens archivePath in the opener's format; throws ArcException when it cannot.
  ArcInputArchive(const ArcArchiveOpener& opener, const std::wstring& archivePath);
  // Opens the archive `stream` reads, alone: no companion volumes, no password. `name` stands for
  // it in messages.
  ArcInputArchive(const ArcArchiveOpener& opener, platform::ComPtr<IInStream> stream,
                  const std::wstring& name = L"stream");
  ~ArcInputArchive();
  ArcInputArchive(const ArcInputArchive&) = delete;
  ArcInputArchive& operator=(const ArcInputArchive&) = delete;

  IInArchive* archive() const { return archive_.get(); }
  HRESULT GetProperty(std::uint32_t index, PROPID propId, PropVariant& value) const {
    return archive_->GetProperty(index, propId, value.out());
  }

 private:
  // Opens stream_ in the opener's format; throws ArcException naming `what` when it cannot.
  void Open(const ArcArchiveOpener& opener, IArchiveOpenCallback* callback, const std::wstring& what);
  void SetDecodingThreads(std::uint32_t threads);

  platform::ComPtr<IInStream> stream_;
  platform::ComPtr<IInArchive> archive_;
};

}  // namespace arc7z
