/*
 * Owns one descriptor from Create to Close. Write, Seek and SetSize act on it in between, and the
 * destructor closes it if Close was never called.
 */
#include "sdk/archive/out_file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "sdk/archive/seek_file.h"

namespace arc7z {

bool COutFileStream::Create(const std::string& path) {
  Close();
  fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  return fd_ >= 0;
}

bool COutFileStream::SetModificationTime(const timespec& time) {
  // Order matters: futimens takes the access time first and the modification time second.
  const timespec times[2] = {{0, UTIME_OMIT}, time};
  return futimens(fd_, times) == 0;
}

int COutFileStream::Close() {
  if (fd_ < 0) return 0;
  int result = close(fd_);
  // The descriptor is dropped even when close fails, so a later Close or the destructor does not
  // close it again.
  fd_ = -1;
  return result == 0 ? 0 : errno;
}

COutFileStream::~COutFileStream() { Close(); }

HRESULT COutFileStream::Write(const void* data, std::uint32_t size, std::uint32_t* processed) {
  if (processed) *processed = 0;
  const char* bytes = static_cast<const char*>(data);
  std::uint32_t written = 0;
  while (written < size) {
    ssize_t n = write(fd_, bytes + written, size - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return HResultFromErrno(errno);
    }
    // A short write is continued from where it stopped, and *processed tracks what has reached the
    // file, so a failure midway still reports it.
    written += static_cast<std::uint32_t>(n);
    if (processed) *processed = written;
  }
  return S_OK;
}

HRESULT COutFileStream::Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t* newPosition) {
  return SeekFile(fd_, offset, origin, newPosition);
}

HRESULT COutFileStream::SetSize(std::uint64_t newSize) {
  return ftruncate(fd_, static_cast<off_t>(newSize)) == 0 ? S_OK : HResultFromErrno(errno);
}

}  // namespace arc7z
