/*
 * Writes to a mkstemp temporary beside the target, syncs and closes it, then renames it over the
 * target, unlinking the temporary on any failure.
 */
#include "install/atomic_file.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

AtomicWriteResult WriteFileAtomically(const std::string& path, std::string_view bytes) {
  std::string temporary = path + ".XXXXXX";
  int fd = ::mkstemp(temporary.data());  // mode 0600
  if (fd < 0) return AtomicWriteResult::CreateFailed;
  bool written = true;
  // write may take fewer bytes than asked, so the loop resumes at done; EINTR retries, and a zero
  // return or any other error stops it.
  for (std::size_t done = 0; written && done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) done += static_cast<std::size_t>(n);
    else if (n < 0 && errno == EINTR) continue;
    else written = false;
  }
  // Sync and close run even after a failed write, so the descriptor is always closed, and either
  // failing counts as a failed write.
  written = ::fdatasync(fd) == 0 && written;
  written = ::close(fd) == 0 && written;
  if (!written) {
    ::unlink(temporary.c_str());
    return AtomicWriteResult::WriteFailed;
  }
  // rename replaces the target in one step only within one file system, which is why the temporary
  // sits in the same folder.
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return AtomicWriteResult::CreateFailed;
  }
  return AtomicWriteResult::Written;
}
