#include "platform/kernel/atomic_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

namespace platform {
namespace {

std::atomic<bool> unnamedTemporariesEnabled{true};

// Repeats a system call that a signal interrupted.
template <typename Call>
auto retryInterrupted(Call call) {
  decltype(call()) result;
  do result = call();
  while (result < 0 && errno == EINTR);
  return result;
}

std::filesystem::path folderOf(const std::filesystem::path& target) {
  std::filesystem::path folder = target.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

// ".<name>.": hidden from desktops and file managers, and never ending like the target.
std::string hiddenPrefix(const std::filesystem::path& target) { return "." + target.filename().string() + "."; }

// A fresh hidden name beside the target (whether it is free is found out by using it).
std::filesystem::path randomHiddenName(const std::filesystem::path& target) {
  unsigned char random[6] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    static std::atomic<unsigned> counter{0};
    unsigned fallback = static_cast<unsigned>(::getpid()) * 2654435761u + counter++;
    for (unsigned char& byte : random) byte = static_cast<unsigned char>(fallback >>= 5);
  }
  char suffix[sizeof random * 2 + 1];
  for (std::size_t i = 0; i < sizeof random; ++i) std::snprintf(suffix + 2 * i, 3, "%02x", random[i]);
  return folderOf(target) / (hiddenPrefix(target) + suffix);
}

// An unnamed file can only be given a name through its /proc/self/fd link.
bool canNameUnnamedFiles() {
  static const bool available = ::access("/proc/self/fd", X_OK) == 0;
  return available;
}

void syncFolder(const std::filesystem::path& folder) {
  int fd = retryInterrupted([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return;
  retryInterrupted([&] { return ::fsync(fd); });
  ::close(fd);
}

}  // namespace

void SetUnnamedTemporariesEnabled(bool enabled) { unnamedTemporariesEnabled = enabled; }

AtomicFile::AtomicFile(std::filesystem::path target, mode_t mode) : target_(std::move(target)) {
  const std::filesystem::path folder = folderOf(target_);
  if (unnamedTemporariesEnabled && canNameUnnamedFiles())
    fd_ = retryInterrupted([&] { return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode & 07777); });
  if (fd_ < 0) {  // the file system has no unnamed files (or the folder is missing: then this fails too)
    std::string name = (folder / (hiddenPrefix(target_) + "XXXXXX")).string();
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ >= 0) named_ = std::move(name);
  }
  if (fd_ < 0 || ::fchmod(fd_, mode & 07777) != 0) fail(AtomicWriteResult::CreateFailed);
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!named_.empty()) ::unlink(named_.c_str());
}

void AtomicFile::fail(AtomicWriteResult result) {
  if (failure_ != AtomicWriteResult::Written) return;
  failure_ = result;
  error_ = errno;
}

bool AtomicFile::write(std::string_view bytes) {
  while (failure_ == AtomicWriteResult::Written && !bytes.empty()) {
    ssize_t n = retryInterrupted([&] { return ::write(fd_, bytes.data(), bytes.size()); });
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else {
      if (n == 0) errno = ENOSPC;  // a regular file that takes nothing has no room left
      fail(AtomicWriteResult::WriteFailed);
    }
  }
  return failure_ == AtomicWriteResult::Written;
}

// Names the unnamed file with a fresh hidden name, then renames that over the target: the file
// has a name of its own only for these two calls.
bool AtomicFile::linkInPlace() {
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  for (int tries = 0; tries < 100; ++tries) {
    std::filesystem::path linked = randomHiddenName(target_);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, linked.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (::rename(linked.c_str(), target_.c_str()) == 0) return true;
    const int renameError = errno;
    ::unlink(linked.c_str());
    errno = renameError;
    return false;
  }
  return false;
}

AtomicWriteResult AtomicFile::commit() {
  if (fd_ >= 0 && failure_ == AtomicWriteResult::Written && retryInterrupted([&] { return ::fsync(fd_); }) != 0)
    fail(AtomicWriteResult::WriteFailed);
  if (failure_ == AtomicWriteResult::Written) {
    if (named_.empty()) {
      if (!linkInPlace()) fail(AtomicWriteResult::CreateFailed);
    } else if (::close(std::exchange(fd_, -1)) != 0) {  // some file systems report write errors only here
      fail(AtomicWriteResult::WriteFailed);
    } else if (::rename(named_.c_str(), target_.c_str()) != 0) {
      fail(AtomicWriteResult::CreateFailed);
    } else {
      named_.clear();
    }
  }
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!named_.empty()) ::unlink(std::exchange(named_, {}).c_str());
  if (failure_ == AtomicWriteResult::Written) syncFolder(folderOf(target_));
  return failure_;
}

AtomicWriteResult WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
  AtomicFile file(path, mode);
  file.write(bytes);
  return file.commit();
}

}  // namespace platform
