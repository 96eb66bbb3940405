// SeekFile: the library's Seek (origin 0 set, 1 current, 2 end) on a file descriptor.
#pragma once

#include <unistd.h>

#include <cerrno>

#include "sdk/archive/arc_types.h"

namespace arc7z {

// Maps the library's origin onto lseek's whence, so the position is the descriptor's own and is
// shared with the reads and writes on it.
inline HRESULT SeekFile(int fd, std::int64_t offset, std::uint32_t origin, std::uint64_t* newPosition) {
  int whence = origin == STREAM_SEEK_SET   ? SEEK_SET
               : origin == STREAM_SEEK_CUR ? SEEK_CUR
               : origin == STREAM_SEEK_END ? SEEK_END
                                           : -1;
  if (whence < 0) return E_INVALIDARG;
  off_t position = lseek(fd, offset, whence);
  // lseek reports a seek before the start as EINVAL, which becomes the library's negative-seek
  // code.
  if (position < 0) return errno == EINVAL ? HRESULT_NEGATIVE_SEEK : HResultFromErrno(errno);
  if (newPosition) *newPosition = static_cast<std::uint64_t>(position);
  return S_OK;
}

}  // namespace arc7z
