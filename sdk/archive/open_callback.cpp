/*
 * Answers the library's questions about the archive file from one stat taken at construction, and
 * opens companion volumes by name from the archive's folder. Every interface method runs inside
 * Guard. Each GetProperty call first clears the variant, so a property it does not know comes back
 * empty. Once SetSubArchiveName has been called, that name is reported in place of the file name,
 * and companion volumes are refused.
 */
#include "sdk/archive/open_callback.h"

#include "platform/kernel/path_separator.h"
#include "sdk/archive/arc_exception.h"
#include "sdk/archive/file_time.h"
#include "sdk/archive/in_file_stream.h"

namespace arc7z {

namespace {

std::uint32_t AttributesOf(const struct stat& info) {
  // The Unix mode goes in the high 16 bits, marked by the extension flag: a regular file of mode
  // 0100644 gives 0x81A4 << 16 plus that flag.
  std::uint32_t attributes = FILE_ATTRIBUTE_UNIX_EXTENSION | (static_cast<std::uint32_t>(info.st_mode) << 16);
  if (S_ISDIR(info.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  // Read-only when the owner cannot write, whatever the group and other bits say.
  if (!(info.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes;
}

void SetFileTime(PROPVARIANT* value, const timespec& time) {
  value->vt = VT_FILETIME;
  value->filetime = TimespecToFileTime(time);
}

}  // namespace

platform::ComPtr<OpenCallback> OpenCallback::Create(const ArcArchiveHandler& handler, const std::wstring& archivePath) {
  return platform::ComPtr<OpenCallback>::Adopt(new OpenCallback(handler, archivePath));
}

OpenCallback::OpenCallback(const ArcArchiveHandler& handler, const std::wstring& archivePath) : Callback(handler) {
  // A missing path fails here with errno, before the object is handed out.
  if (stat(platform::ToUtf8(archivePath).c_str(), &info_) != 0)
    throw ArcException(L"Invalid path '" + archivePath + L"'!", errno);
  // Example: "/data/a.7z" gives folder_ "/data/" and fileName_ "a.7z"; a bare "a.7z" gives an
  // empty folder and the whole name.
  std::size_t slash = archivePath.rfind(platform::kWidePathSeparator);
  folder_ = slash == std::wstring::npos ? L"" : archivePath.substr(0, slash + 1);
  fileName_ = slash == std::wstring::npos ? archivePath : archivePath.substr(slash + 1);
}

HRESULT OpenCallback::SetTotal(const std::uint64_t*, const std::uint64_t*) { return S_OK; }

HRESULT OpenCallback::SetCompleted(const std::uint64_t*, const std::uint64_t*) { return S_OK; }

HRESULT OpenCallback::GetProperty(PROPID propId, PROPVARIANT* value) {
  return Guard([&] {
    const Arc7zLibrary& library = handler_.library();
    library.VariantClear(value);
    value->vt = VT_EMPTY;
    switch (propId) {
      case kpidName:
        value->bstrVal = library.SysAllocString(subArchiveName_.value_or(fileName_).c_str());
        if (!value->bstrVal) return E_OUTOFMEMORY;
        value->vt = VT_BSTR;
        break;
      case kpidIsDir:
        value->vt = VT_BOOL;
        // -1 is the all-bits-set true that VT_BOOL expects.
        value->boolVal = S_ISDIR(info_.st_mode) ? -1 : 0;
        break;
      case kpidSize:
        value->vt = VT_UI8;
        value->uhVal = static_cast<std::uint64_t>(info_.st_size);
        break;
      case kpidAttrib:
        value->vt = VT_UI4;
        value->ulVal = AttributesOf(info_);
        break;
      case kpidCTime: SetFileTime(value, info_.st_ctim); break;
      case kpidATime: SetFileTime(value, info_.st_atim); break;
      case kpidMTime: SetFileTime(value, info_.st_mtim); break;
      default: break;  // unknown: left empty
    }
    return S_OK;
  });
}

HRESULT OpenCallback::GetStream(const wchar_t* name, IInStream** stream) {
  return Guard([&] {
    *stream = nullptr;
    // A sub-archive has no companion volumes; a name with a folder in it is not a companion.
    if (subArchiveName_ || !name ||
        std::wstring_view(name).find(platform::kWidePathSeparator) != std::wstring_view::npos)
      return S_FALSE;
    std::wstring path = folder_ + name;
    struct stat info {};
    // A missing name or a folder gives S_FALSE, meaning no such volume, rather than an error.
    if (stat(platform::ToUtf8(path).c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return S_FALSE;
    auto volume = platform::ComPtr<CInFileStream>::Adopt(new CInFileStream);
    if (!volume->Open(path)) return HResultFromErrno(errno);
    *stream = volume.share();
    return S_OK;
  });
}

HRESULT OpenCallback::SetSubArchiveName(const wchar_t* name) {
  return Guard([&] {
    // A null name still counts as set, so companion volumes stay refused.
    subArchiveName_ = name ? name : L"";
    return S_OK;
  });
}

HRESULT OpenCallback::CryptoGetTextPassword(BSTR* password) {
  return Guard([&] {
    *password = nullptr;
    recordError(L"Password is not defined");
    return E_ABORT;
  });
}

}  // namespace arc7z
