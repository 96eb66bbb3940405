// Folders that only the player can change, and files opened inside them without following links.
//
// The install folder may sit on a disk that other users can write to. A folder there is used only
// when it is a real directory (not a link), owned by the effective user and without a group or
// other write bit: then nobody else can add, swap or remove entries in it. Each check is made on an
// open descriptor, so the folder looked at is the folder used, whatever happens to its path.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>

namespace platform {

enum class FolderCheck {
  Private,       // a directory of ours that nobody else may write to
  Missing,       // nothing of that name
  NotAFolder,    // a link, or something else that is not a directory
  NotOurs,       // owned by another user
  OpenToOthers,  // ours, but with a group or other write bit
  Unreadable,    // could not be opened or looked at for another reason
};

// An open descriptor, closed when the object dies.
class OwnedFd {
 public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : fd_(fd) {}
  ~OwnedFd();
  OwnedFd(OwnedFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept;
  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

struct CheckedFolder {
  FolderCheck check = FolderCheck::Unreadable;
  OwnedFd fd;       // open (O_PATH) whenever the name was a directory, Private or not
  uid_t owner = 0;  // from the open descriptor, when there is one
  mode_t mode = 0;  // permission bits, likewise
};

// Opens `path` (trailing "/" ignored: they would make the last link be followed) without following
// a link in its last component, and checks the open folder.
CheckedFolder CheckFolder(const std::string& path);

// Why a check failed, for the debug output: "a link or not a folder", "owned by uid 65534",
// "writable by group or others (mode 0777)", ...; "" for Private.
std::string FolderCheckText(const CheckedFolder& folder);

// Takes the group and other write bits away from a folder of ours (OpenToOthers) and checks it
// again by its descriptor. Some file systems (vfat, ntfs-3g) keep the mode their mount gives:
// the folder then stays OpenToOthers.
void TightenFolder(CheckedFolder& folder);

// Opens the file `path` with `flags` (O_CLOEXEC and O_NOFOLLOW are added) inside its folder, which
// must pass CheckFolder: the file is looked up from that folder's descriptor, so neither a link in
// its place nor a folder swapped in on the way is followed. -1 with errno set otherwise (EPERM for
// a folder that is not private).
int OpenInPrivateFolder(const std::string& path, int flags, mode_t mode);

}  // namespace platform
