#include "platform/kernel/mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/codepage/codepage.h"
#include "platform/kernel/handle.h"
#include "platform/last_error.h"

namespace {

// One open lock file; closing the descriptor drops the flock.
class NamedMutex : public platform::KernelObject {
 public:
  explicit NamedMutex(int fd) : fd_(fd) {}
  ~NamedMutex() override {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  int fd_;
};

// $XDG_RUNTIME_DIR when it is a usable folder (a stale value left by a user switch must not lock
// the launcher out), else /tmp/qeld-<uid>; the fallback must be our own private folder, so that
// another user cannot hold our lock by planting a file or link there.
std::string lockFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat runtimeInfo {};
  if (runtime && runtime[0] == '/' && ::stat(runtime, &runtimeInfo) == 0 && S_ISDIR(runtimeInfo.st_mode) &&
      ::access(runtime, W_OK | X_OK) == 0)
    return runtime;
  std::string folder = "/tmp/qeld-" + std::to_string(::getuid());
  ::mkdir(folder.c_str(), 0700);
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
      (info.st_mode & 077) != 0)
    return {};
  return folder;
}

DWORD errorFromErrno(int error) {
  switch (error) {
    case ENOENT: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    default: return ERROR_INVALID_PARAMETER;
  }
}

}  // namespace

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL, LPCWSTR name) {
  if (!name) {
    SetLastError(ERROR_SUCCESS);
    return platform::RegisterHandle(std::make_unique<NamedMutex>(-1));
  }
  std::string fileName = platform::ToUtf8(name);
  if (fileName.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  for (char& c : fileName)
    if (c == '/') c = '_';
  std::string folder = lockFolder();
  if (folder.empty()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  std::string path = folder + "/" + fileName + ".lock";
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    SetLastError(errorFromErrno(errno));
    return nullptr;
  }
  int locked;
  do locked = ::flock(fd, LOCK_EX | LOCK_NB);
  while (locked != 0 && errno == EINTR);
  bool held = locked != 0 && errno == EWOULDBLOCK;
  if (locked != 0 && !held) {
    int error = errno;
    ::close(fd);
    SetLastError(errorFromErrno(error));
    return nullptr;
  }
  HANDLE handle = platform::RegisterHandle(std::make_unique<NamedMutex>(fd));
  SetLastError(held ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}
