/*
 * Classifies a folder through an O_PATH descriptor opened without following a final link, and
 * keeps that descriptor in CheckedFolder so every later step acts on the same folder. judge turns
 * the descriptor's stat into a FolderCheck, TightenFolder changes the mode through the descriptor
 * and judges again, and OpenInPrivateFolder opens files relative to a descriptor that judged
 * Private.
 */
#include "platform/kernel/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace platform {
namespace {

// Example: "/a/b//" becomes "/a/b"; "/" stays "/", since a path is never cut below one character.
std::string withoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The tests run in order: not a directory, then an owner other than the effective user, then a
// group or other write bit. Owner and mode are stored first, so FolderCheckText can show them
// whatever the outcome.
void judge(CheckedFolder& folder) {
  struct stat info {};
  if (::fstat(folder.fd.get(), &info) != 0) {
    folder.check = FolderCheck::Unreadable;
    return;
  }
  folder.owner = info.st_uid;
  folder.mode = info.st_mode & 07777;
  if (!S_ISDIR(info.st_mode))
    folder.check = FolderCheck::NotAFolder;
  else if (info.st_uid != ::geteuid())
    folder.check = FolderCheck::NotOurs;
  else if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    folder.check = FolderCheck::OpenToOthers;
  else
    folder.check = FolderCheck::Private;
}

}  // namespace

OwnedFd::~OwnedFd() {
  if (fd_ >= 0) ::close(fd_);
}

// The self test keeps a self-move from closing the descriptor it would keep.
OwnedFd& OwnedFd::operator=(OwnedFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

CheckedFolder CheckFolder(const std::string& path) {
  CheckedFolder folder;
  const std::string name = withoutTrailingSeparators(path);
  if (name.empty()) return folder;
  // O_PATH: a folder we may not read is still looked at (and found not ours).
  folder.fd = OwnedFd(::open(name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.fd.get() < 0) {
    struct stat info {};
    // ELOOP is what O_NOFOLLOW gives for a link in the last place. Any other failure, such as
    // EACCES on a parent, leaves the default Unreadable.
    if (errno == ENOENT)
      folder.check = FolderCheck::Missing;
    else if (errno == ENOTDIR || errno == ELOOP || (::lstat(name.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)))
      folder.check = FolderCheck::NotAFolder;
    return folder;
  }
  judge(folder);
  return folder;
}

std::string FolderCheckText(const CheckedFolder& folder) {
  char mode[16];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(folder.mode));
  switch (folder.check) {
    case FolderCheck::Private: return "";
    case FolderCheck::Missing: return "missing";
    case FolderCheck::NotAFolder: return "a link or not a folder";
    case FolderCheck::NotOurs: return "owned by uid " + std::to_string(folder.owner);
    case FolderCheck::OpenToOthers: return std::string("writable by group or others (mode ") + mode + ")";
    case FolderCheck::Unreadable: break;
  }
  return "cannot be looked at";
}

void TightenFolder(CheckedFolder& folder) {
  if (folder.check != FolderCheck::OpenToOthers) return;
  // An O_PATH descriptor takes no fchmod; its /proc link names exactly the folder it holds.
  const std::string self = "/proc/self/fd/" + std::to_string(folder.fd.get());
  // Example: mode 0777 becomes 0755. A failed chmod leaves OpenToOthers. After success, judge
  // reads the mode back, so a mount that ignores chmod still reports OpenToOthers.
  if (::chmod(self.c_str(), folder.mode & ~static_cast<mode_t>(S_IWGRP | S_IWOTH)) != 0) return;
  judge(folder);
}

int OpenInPrivateFolder(const std::string& path, int flags, mode_t mode) {
  const std::string::size_type slash = path.rfind('/');
  // Example: "/a/b/c" gives folder "/a/b" and name "c"; "/c" gives "/"; "c" gives ".". "/a/b/"
  // gives an empty name, which is refused with EISDIR only after the folder passes.
  const std::string folderPath = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  const CheckedFolder folder = CheckFolder(folderPath);
  if (folder.check != FolderCheck::Private) {
    errno = folder.check == FolderCheck::Missing ? ENOENT : EPERM;
    return -1;
  }
  if (name.empty()) {
    errno = EISDIR;
    return -1;
  }
  return ::openat(folder.fd.get(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

}  // namespace platform
