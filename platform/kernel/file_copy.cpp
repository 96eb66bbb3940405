/*
 * Copies a regular file through an AtomicFile, so the destination is replaced only after every
 * byte has been read and written. CopyFileW first checks the arguments, the source and the
 * destination. It then opens the source, creates the replacement with the source's permission
 * bits, and streams the content into it before committing.
 */
#include "platform/kernel/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/codepage/codepage.h"
#include "platform/kernel/atomic_file.h"
#include "platform/last_error.h"

namespace {

// Streams the open source file into the replacement; false when a read or write fails.
bool copyContent(int source, platform::AtomicFile& copy) {
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(source, buffer, sizeof buffer);
    if (n == 0) return true;
    // A read interrupted by a signal is retried; any other read failure, or a write the AtomicFile
    // rejects, ends the copy.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || !copy.write(std::string_view(buffer, static_cast<std::size_t>(n)))) return false;
  }
}

}  // namespace

BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists) {
  namespace fs = std::filesystem;
  if (!from || !to) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const fs::path source(platform::ToUtf8(from));
  const fs::path destination(platform::ToUtf8(to));
  std::error_code ec;
  // Directories and missing paths both report ERROR_FILE_NOT_FOUND.
  if (!fs::is_regular_file(source, ec)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (fs::exists(destination, ec)) {
    if (failIfExists) {
      SetLastError(ERROR_FILE_EXISTS);
      return FALSE;
    }
    // This is checked only for an existing destination, since a path that does not exist cannot be
    // the source.
    if (fs::equivalent(source, destination, ec)) {
      SetLastError(ERROR_SHARING_VIOLATION);
      return FALSE;
    }
  }
  const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) {
    if (fd >= 0) ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Masking with 0777 keeps only the permission bits and drops the set-id and sticky bits.
  platform::AtomicFile copy(destination, info.st_mode & 0777);
  const bool copied = copyContent(fd, copy);
  ::close(fd);
  // Returning without commit lets the AtomicFile's destructor discard the partial copy, leaving
  // the destination untouched.
  if (!copied || copy.commit() != platform::AtomicWriteResult::Written) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}
