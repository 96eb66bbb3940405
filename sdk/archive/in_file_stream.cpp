/*
 * Wraps a read-only descriptor for the library: Open must succeed before Read, Seek or GetSize,
 * which all act on that one descriptor and its single file position.
 */
#include "sdk/archive/in_file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/codepage/codepage.h"
#include "sdk/archive/seek_file.h"

namespace arc7z {

bool CInFileStream::Open(const std::wstring& path) {
  // Reopening closes the earlier descriptor first, so a second Open does not leak it.
  if (fd_ >= 0) close(fd_);
  fd_ = open(platform::ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
  return fd_ >= 0;
}

CInFileStream::~CInFileStream() {
  if (fd_ >= 0) close(fd_);
}

HRESULT CInFileStream::Read(void* data, std::uint32_t size, std::uint32_t* processed) {
  if (processed) *processed = 0;
  ssize_t got;
  // Retried when a signal interrupts the read; a short count, 0 at end of file included, is
  // success.
  do got = read(fd_, data, size);
  while (got < 0 && errno == EINTR);
  if (got < 0) return HResultFromErrno(errno);
  if (processed) *processed = static_cast<std::uint32_t>(got);
  return S_OK;
}

HRESULT CInFileStream::Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t* newPosition) {
  return SeekFile(fd_, offset, origin, newPosition);
}

HRESULT CInFileStream::GetSize(std::uint64_t* size) {
  struct stat info {};
  if (fstat(fd_, &info) != 0) return HResultFromErrno(errno);
  *size = static_cast<std::uint64_t>(info.st_size);
  return S_OK;
}

}  // namespace arc7z
