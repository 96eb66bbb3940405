/*
 * Serves an archive that is still downloading to the library. Header pieces go to the
 * CPiecedArchiveStream base from memory. Every other read reaches ReadBetweenPieces, which waits
 * on the ArrivingFile until the file holds that position and then reads what is there.
 * FileHoldsHeader checks the finished file against those pieces.
 */
#include "sdk/archive/arriving_archive_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/kernel/private_folder.h"

namespace arc7z {

bool FileHoldsHeader(const ArrivingArchive& archive) {
  const int fd = platform::OpenInPrivateFolder(archive.path, O_RDONLY, 0);
  if (fd < 0) return false;
  bool same = true;
  std::vector<std::uint8_t> bytes;
  // A short read counts as a mismatch; an archive with no pieces passes as soon as its file opens.
  for (const ArchivePiece& piece : archive.header) {
    bytes.resize(piece.bytes.size());
    same = ::pread(fd, bytes.data(), bytes.size(), static_cast<off_t>(piece.offset)) ==
               static_cast<ssize_t>(bytes.size()) &&
           bytes == piece.bytes;
    if (!same) break;
  }
  ::close(fd);
  return same;
}

CArrivingArchiveStream::CArrivingArchiveStream(const ArrivingArchive& archive)
    : CPiecedArchiveStream(archive.arrival->length()), path_(archive.path), arrival_(archive.arrival) {
  for (const ArchivePiece& piece : archive.header) AddPiece(piece.offset, piece.bytes);
}

CArrivingArchiveStream::~CArrivingArchiveStream() {
  if (fd_ >= 0) ::close(fd_);
}

HRESULT CArrivingArchiveStream::ReadBetweenPieces(std::uint64_t position, void* data, std::uint32_t count,
                                                  std::uint32_t& processed) {
  const std::optional<std::uint64_t> held = arrival_->waitBeyond(position);
  if (!held) return E_ABORT;
  if (fd_ < 0) fd_ = platform::OpenInPrivateFolder(path_, O_RDONLY, 0);
  if (fd_ < 0) return HResultFromErrno(errno);
  // Only what the file already holds: the library asks again for the rest.
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(count, *held - position));
  ssize_t got;
  // Reads interrupted by a signal are retried; any other error becomes an HRESULT.
  do got = ::pread(fd_, data, wanted, static_cast<off_t>(position));
  while (got < 0 && errno == EINTR);
  if (got < 0) return HResultFromErrno(errno);
  // A file shorter than it was said to be was emptied for a new start: the download cancels us.
  if (got == 0) return E_ABORT;
  processed = static_cast<std::uint32_t>(got);
  return S_OK;
}

}  // namespace arc7z
