#include "sdk/archive/arc_input_archive.h"

#include "sdk/archive/arc_exception.h"
#include "sdk/archive/in_file_stream.h"
#include "sdk/archive/open_callback.h"

namespace arc7z {

ArcInputArchive::ArcInputArchive(const ArcArchiveOpener& opener, const std::wstring& archivePath) {
  auto file = platform::ComPtr<CInFileStream>::Adopt(new CInFileStream);
  if (!file->Open(archivePath)) throw ArcException(L"Cannot open archive file '" + archivePath + L"'");
  stream_ = platform::ComPtr<IInStream>::Adopt(file.share());
  Open(opener, OpenCallback::Create(opener, archivePath).get(), archivePath);
}

ArcInputArchive::ArcInputArchive(const ArcArchiveOpener& opener, platform::ComPtr<IInStream> stream,
                                 const std::wstring& name)
    : stream_(std::move(stream)) {
  // The 7z handler asks its open callback only for a password; without one it opens what needs none.
  Open(opener, nullptr, name);
}

void ArcInputArchive::Open(const ArcArchiveOpener& opener, IArchiveOpenCallback* callback, const std::wstring& what) {
  HRESULT result = opener.library().CreateObject(ArcHandlerClassId(opener.format().id), IID_IInArchive,
                                                 reinterpret_cast<void**>(archive_.put()));
  if (result != S_OK || !archive_) throw ArcException(L"Cannot get class object", result);
  if (opener.decodingThreads()) SetDecodingThreads(*opener.decodingThreads());

  // No limit on how far the library may search for the archive's start.
  result = archive_->Open(stream_.get(), nullptr, callback);
  if (result != S_OK) {
    archive_.reset();
    throw ArcException(L"Cannot open archive '" + what + L"'", result);
  }
}

void ArcInputArchive::SetDecodingThreads(std::uint32_t threads) {
  platform::ComPtr<ISetProperties> settings;
  if (archive_->QueryInterface(IID_ISetProperties, reinterpret_cast<void**>(settings.put())) != S_OK || !settings)
    return;
  const wchar_t* names[] = {L"mt"};
  PROPVARIANT values[1] = {};
  values[0].vt = VT_UI4;
  values[0].ulVal = threads;
  settings->SetProperties(names, values, 1);  // a handler that refuses decodes as it likes
}

ArcInputArchive::~ArcInputArchive() {
  if (archive_) archive_->Close();
}

}  // namespace arc7z
