#include "sdk/archive/file_extract_callback.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cwchar>

#include "sdk/archive/file_time.h"
#include "sdk/archive/output_path.h"

namespace arc7z {

namespace {

// Permission bits only: set-user-id, set-group-id and sticky bits from an archive are dropped,
// and so are group and other write bits, so that no other user of the machine may change the
// game the player runs. The owner's bits and every read and execute bit stay.
constexpr mode_t kPermissionBits = 0755;

std::string Native(const std::wstring& path) { return platform::ToUtf8(path); }

void SetModified(const std::string& path, const FILETIME& time, int flags) {
  const timespec times[2] = {{0, UTIME_OMIT}, FileTimeToTimespec(time)};
  utimensat(AT_FDCWD, path.c_str(), times, flags);
}

}  // namespace

platform::ComPtr<FileExtractCallback> FileExtractCallback::Create(const ArcArchiveHandler& handler,
                                                                  const ArcInputArchive& archive,
                                                                  const std::wstring& archivePath,
                                                                  const std::wstring& outputDir) {
  return platform::ComPtr<FileExtractCallback>::Adopt(
      new FileExtractCallback(handler, archive, archivePath, outputDir));
}

FileExtractCallback::FileExtractCallback(const ArcArchiveHandler& handler, const ArcInputArchive& archive,
                                         const std::wstring& archivePath, const std::wstring& outputDir)
    : ExtractCallback(handler),
      archive_(archive),
      archivePath_(archivePath),
      outputDir_(outputDir),
      root_(ResolveFolder(Native(outputDir))) {}

HRESULT FileExtractCallback::GetStream(std::uint32_t index, ISequentialOutStream** stream, std::int32_t askMode) {
  return Guard([&]() -> HRESULT {
    *stream = nullptr;
    if (file_) file_->Close();
    file_.reset();
    link_.reset();
    item_ = Item{};

    Item item;
    if (HRESULT result = ReadItem(index, item); result != S_OK) return result;
    if (askMode != NAskMode::kExtract) return S_OK;  // tested or skipped: nothing is written

    std::optional<std::wstring> safePath = SafeItemPath(item.path);
    if (!safePath) return Refuse(L"Item path leaves the output folder: " + item.path);
    item.path = *safePath;
    item.diskPath = outputDir_ + item.path;
    std::filesystem::path disk = Native(item.diskPath);
    if (!StaysInside(root_, disk.parent_path()) || (item.isFolder && !StaysInside(root_, disk)))
      return Refuse(L"Item path leaves the output folder: " + item.path);

    // The missing folders along the path, the output folder included (it may not exist yet).
    std::error_code ignored;
    std::filesystem::create_directories(disk.parent_path(), ignored);

    if (item.isFolder) {
      std::filesystem::create_directories(disk, ignored);
      // An item named "." or "./" is the output folder: its mode and time are the player's.
      if (NamesTheFolderItself(item.path)) return S_OK;
      // Its own mode comes at the end; until then the folder must take the files put into it.
      struct stat info {};
      if (stat(disk.c_str(), &info) == 0 && (info.st_mode & S_IRWXU) != S_IRWXU)
        chmod(disk.c_str(), info.st_mode | S_IRWXU);
      folders_.push_back(item);
      return S_OK;
    }

    handler_.reportFileName(platform::FromUtf8(disk.filename().string()));
    // Nothing to delete where nothing is, nor below a file (ENOTDIR): creating it fails then.
    if (unlink(disk.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR) {
      recordError(L"Cannot delete output file " + item.diskPath);
      return E_ABORT;
    }
    item_ = std::move(item);
    if (item_.isLink) {
      link_ = platform::ComPtr<CLinkTargetStream>::Adopt(new CLinkTargetStream);
      *stream = link_.share();
      return S_OK;
    }
    file_ = platform::ComPtr<COutFileStream>::Adopt(new COutFileStream);
    if (!file_->Create(disk)) {
      file_.reset();
      recordError(L"Cannot open output file " + item_.diskPath);
      return E_ABORT;
    }
    *stream = file_.share();
    return S_OK;
  });
}

// Reads the path, attributes, folder flag and modification time of one item.
HRESULT FileExtractCallback::ReadItem(std::uint32_t index, Item& item) {
  item.index = index;
  PropVariant value(handler_.library());
  HRESULT result = archive_.GetProperty(index, kpidPath, value);
  if (result != S_OK) return result;
  if (value->vt == VT_BSTR && value->bstrVal)
    item.path.assign(value->bstrVal, std::wcslen(value->bstrVal));
  else if (value->vt != VT_EMPTY && value->vt != VT_BSTR)
    return E_FAIL;
  if (item.path.empty()) {
    // An unnamed item (a single-stream archive) is named after the archive file.
    std::filesystem::path archive = Native(archivePath_);
    item.path = archivePath_.empty() ? L"[Content]" : platform::FromUtf8(archive.stem().string());
  }

  if ((result = archive_.GetProperty(index, kpidAttrib, value)) != S_OK) return result;
  if (value->vt == VT_UI4)
    item.attributes = value->ulVal;
  else if (value->vt != VT_EMPTY)
    return E_FAIL;

  if ((result = archive_.GetProperty(index, kpidIsDir, value)) != S_OK) return result;
  if (value->vt == VT_BOOL)
    item.isFolder = value->boolVal != 0;
  else if (value->vt != VT_EMPTY)
    return E_FAIL;
  item.isLink = !item.isFolder && IsLinkAttributes(item.attributes);

  if ((result = archive_.GetProperty(index, kpidMTime, value)) != S_OK) return result;
  if (value->vt == VT_FILETIME)
    item.modified = value->filetime;
  else if (value->vt != VT_EMPTY)
    return E_FAIL;
  return S_OK;
}

HRESULT FileExtractCallback::PrepareOperation(std::int32_t askMode) {
  return Guard([&] {
    extracting_ = askMode == NAskMode::kExtract;
    return S_OK;
  });
}

HRESULT FileExtractCallback::SetOperationResult(std::int32_t result) {
  return Guard([&]() -> HRESULT {
    countResult(result);
    if (file_) {
      if (item_.modified) file_->SetModificationTime(FileTimeToTimespec(*item_.modified));
      int closeError = file_->Close();
      file_.reset();
      if (closeError) return HResultFromErrno(closeError);
      if (extracting_ && item_.attributes) ApplyMode(item_, false);
      if (extracting_ && result == NOperationResult::kOK) extracted_.push_back(item_.index);
    } else if (link_) {
      if (result == NOperationResult::kOK && MakeLink()) extracted_.push_back(item_.index);
      link_.reset();
    }
    return errorsCounted() ? E_FAIL : S_OK;
  });
}

// Makes the symbolic link of the current item, when its target stays inside the output folder.
bool FileExtractCallback::MakeLink() {
  const std::string& target = link_->target();
  std::filesystem::path disk = Native(item_.diskPath);
  // symlink() reads the target up to its first NUL byte: one inside would make the link another
  // than the one checked.
  if (target.find('\0') != std::string::npos) {
    countError(L"Symbolic link has an invalid target: " + item_.path);
    return false;
  }
  if (target.empty() || target.front() == '/' || !StaysInside(root_, disk.parent_path() / target)) {
    countError(L"Symbolic link leaves the output folder: " + item_.path);
    return false;
  }
  if (symlink(target.c_str(), disk.c_str()) != 0) {
    countError(L"Cannot open output file " + item_.diskPath);
    return false;
  }
  if (item_.modified) SetModified(disk, *item_.modified, AT_SYMLINK_NOFOLLOW);
  return true;
}

void FileExtractCallback::ApplyMode(const Item& item, bool isFolder) const {
  std::string disk = Native(item.diskPath);
  std::uint32_t attributes = *item.attributes;
  if (attributes & FILE_ATTRIBUTE_UNIX_EXTENSION) {
    chmod(disk.c_str(), static_cast<mode_t>(attributes >> 16) & kPermissionBits);
  } else if ((attributes & FILE_ATTRIBUTE_READONLY) && !isFolder) {
    struct stat info {};
    if (stat(disk.c_str(), &info) == 0) chmod(disk.c_str(), info.st_mode & kPermissionBits & ~0222);
  }
}

HRESULT FileExtractCallback::Refuse(const std::wstring& text) {
  recordError(text);
  return E_ABORT;
}

void FileExtractCallback::DiscardUnfinishedItem() {
  if (file_) {
    file_->Close();
    unlink(Native(item_.diskPath).c_str());
    file_.reset();
  }
  link_.reset();
}

void FileExtractCallback::RemoveLinksLeavingTheOutputFolder(const std::vector<ArchiveItem>& items) {
  namespace fs = std::filesystem;
  Guard([&] {
    for (const ArchiveItem& item : items) {
      if (!item.isLink) continue;
      const std::optional<std::wstring> path = SafeItemPath(platform::FromUtf8(item.path));
      if (!path || path->empty()) continue;  // never written
      const fs::path disk = root_ / Native(*path);
      std::error_code error;
      // Only a link whose folder is inside: through a folder that leads out, it is not ours.
      if (!fs::is_symlink(fs::symlink_status(disk, error)) || !StaysInside(root_, disk.parent_path()) ||
          StaysInside(root_, disk))
        continue;
      unlink(disk.c_str());
      // After a failure its text stays the one reported.
      if (!failed()) countError(L"Symbolic link leaves the output folder: " + *path);
    }
    return S_OK;
  });
}

void FileExtractCallback::FinishFolders() {
  std::for_each(folders_.rbegin(), folders_.rend(), [this](const Item& folder) {
    if (folder.attributes) ApplyMode(folder, true);
    if (folder.modified) SetModified(Native(folder.diskPath), *folder.modified, 0);
  });
}

}  // namespace arc7z
