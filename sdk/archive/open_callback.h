// OpenCallback: the callback object the library gets while it opens an archive file.
//
// It answers the open progress (ignored), questions about the archive file and its companion
// volumes in the same folder, the name of a sub-archive, and password requests: no password is
// known, so a request is refused with E_ABORT and "Password is not defined" recorded (refusing
// with S_FALSE would make the library try an empty password). Thread-safe (Callback::Guard).
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"
#include "sdk/archive/arc_interfaces.h"
#include "sdk/archive/callback.h"

namespace arc7z {

class OpenCallback final : public Callback,
                           public platform::ComObject<IArchiveOpenCallback, IArchiveOpenVolumeCallback,
                                                      IArchiveOpenSetSubArchiveName, ICryptoGetTextPassword> {
 public:
  // Looks archivePath up on disk; throws ArcException "Invalid path '…'!" when it names nothing.
  static platform::ComPtr<OpenCallback> Create(const ArcArchiveHandler& handler, const std::wstring& archivePath);

  HRESULT SetTotal(const std::uint64_t* files, const std::uint64_t* bytes) override;
  HRESULT SetCompleted(const std::uint64_t* files, const std::uint64_t* bytes) override;
  HRESULT GetProperty(PROPID propId, PROPVARIANT* value) override;
  HRESULT GetStream(const wchar_t* name, IInStream** stream) override;
  HRESULT SetSubArchiveName(const wchar_t* name) override;
  HRESULT CryptoGetTextPassword(BSTR* password) override;

 private:
  OpenCallback(const ArcArchiveHandler& handler, const std::wstring& archivePath);
  ~OpenCallback() override = default;

  std::wstring folder_;    // the archive's folder, ending in "/" (or empty)
  std::wstring fileName_;  // the archive's file name
  struct stat info_ {};
  std::optional<std::wstring> subArchiveName_;
};

}  // namespace arc7z
