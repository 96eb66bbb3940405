/*
 * Serves reads of a fixed-length archive from in-memory pieces sorted by offset, and hands each
 * gap to the derived stream's ReadBetweenPieces. A read never crosses a piece boundary, so each
 * call is served wholly from one piece or wholly from one gap. Seek may move past the end, and
 * Read there gives 0 bytes.
 */
#include "sdk/archive/pieced_archive_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace arc7z {

void CPiecedArchiveStream::AddPiece(std::uint64_t offset, std::vector<std::uint8_t> bytes) {
  // Empty pieces are dropped; a second piece at the same offset replaces the first.
  if (!bytes.empty()) pieces_[offset] = std::move(bytes);
}

HRESULT CPiecedArchiveStream::Read(void* data, std::uint32_t size, std::uint32_t* processed) {
  if (processed) *processed = 0;
  if (size == 0 || position_ >= length_) return S_OK;
  std::uint64_t count = std::min<std::uint64_t>(size, length_ - position_);
  // The piece that holds the position, if one does: the last piece starting at or before it.
  auto next = pieces_.upper_bound(position_);
  if (next != pieces_.begin()) {
    const auto& [start, bytes] = *std::prev(next);
    // Example: a 100-byte piece at 50 and position 120 give 120 - 50 = 70 < 100, so at most 30
    // bytes are copied, from index 70.
    if (position_ - start < bytes.size()) {
      // A read stops at the piece's end: the bytes after it are another question.
      count = std::min<std::uint64_t>(count, bytes.size() - (position_ - start));
      std::memcpy(data, bytes.data() + (position_ - start), count);
      position_ += count;
      if (processed) *processed = static_cast<std::uint32_t>(count);
      return S_OK;
    }
  }
  // In a gap the count stops where the next piece begins, so that piece is read from memory on the
  // next call.
  if (next != pieces_.end()) count = std::min<std::uint64_t>(count, next->first - position_);
  std::uint32_t got = 0;
  const HRESULT result = ReadBetweenPieces(position_, data, static_cast<std::uint32_t>(count), got);
  if (result != S_OK) return result;
  position_ += got;
  if (processed) *processed = got;
  return S_OK;
}

HRESULT CPiecedArchiveStream::Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t* newPosition) {
  std::uint64_t base = 0;
  if (origin == STREAM_SEEK_CUR)
    base = position_;
  else if (origin == STREAM_SEEK_END)
    base = length_;
  else if (origin != STREAM_SEEK_SET)
    return E_INVALIDARG;
  if (offset < 0) {
    // Example: -5 gives 4 + 1 = 5. At INT64_MIN the negation of offset + 1 still fits, and the + 1
    // is done in uint64.
    const std::uint64_t back = static_cast<std::uint64_t>(-(offset + 1)) + 1;  // no overflow at the minimum
    if (back > base) return HRESULT_NEGATIVE_SEEK;
    position_ = base - back;
  } else {
    if (static_cast<std::uint64_t>(offset) > std::numeric_limits<std::uint64_t>::max() - base) return E_INVALIDARG;
    position_ = base + static_cast<std::uint64_t>(offset);
  }
  if (newPosition) *newPosition = position_;
  return S_OK;
}

HRESULT CPiecedArchiveStream::GetSize(std::uint64_t* size) {
  *size = length_;
  return S_OK;
}

}  // namespace arc7z
