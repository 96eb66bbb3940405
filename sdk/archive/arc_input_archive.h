// ArcInputArchive: one archive file opened by the library (its archive object and our input
// stream), closed and released when it goes. Owned by one thread; the library's extraction
// threads may read item properties through it while Extract runs.
#pragma once

#include <string>

#include "platform/com/com_ptr.h"
#include "sdk/archive/arc_archive_opener.h"
#include "sdk/archive/arc_interfaces.h"
#include "sdk/archive/in_file_stream.h"
#include "sdk/archive/prop_variant.h"

namespace arc7z {

class ArcInputArchive {
 public:
  // Opens archivePath in the opener's format; throws ArcException when it cannot.
  ArcInputArchive(const ArcArchiveOpener& opener, const std::wstring& archivePath);
  ~ArcInputArchive();
  ArcInputArchive(const ArcInputArchive&) = delete;
  ArcInputArchive& operator=(const ArcInputArchive&) = delete;

  IInArchive* archive() const { return archive_.get(); }
  HRESULT GetProperty(std::uint32_t index, PROPID propId, PropVariant& value) const {
    return archive_->GetProperty(index, propId, value.out());
  }

 private:
  platform::ComPtr<CInFileStream> stream_;
  platform::ComPtr<IInArchive> archive_;
};

}  // namespace arc7z
