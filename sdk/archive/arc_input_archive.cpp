#include "sdk/archive/arc_input_archive.h"

#include "sdk/archive/arc_exception.h"
#include "sdk/archive/open_callback.h"

namespace arc7z {

ArcInputArchive::ArcInputArchive(const ArcArchiveOpener& opener, const std::wstring& archivePath) {
  stream_ = platform::ComPtr<CInFileStream>::Adopt(new CInFileStream);
  if (!stream_->Open(archivePath)) throw ArcException(L"Cannot open archive file '" + archivePath + L"'");

  HRESULT result = opener.library().CreateObject(ArcHandlerClassId(opener.format().id), IID_IInArchive,
                                                 reinterpret_cast<void**>(archive_.put()));
  if (result != S_OK || !archive_) throw ArcException(L"Cannot get class object", result);

  auto callback = OpenCallback::Create(opener, archivePath);
  // No limit on how far the library may search for the archive's start.
  result = archive_->Open(stream_.get(), nullptr, callback.get());
  if (result != S_OK) {
    archive_.reset();
    throw ArcException(L"Cannot open archive '" + archivePath + L"'", result);
  }
}

ArcInputArchive::~ArcInputArchive() {
  if (archive_) archive_->Close();
}

}  // namespace arc7z
