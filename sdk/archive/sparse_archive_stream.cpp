/*
 * Fills every gap read with zeros and sets the flag that tells callers the library reached past
 * the known pieces.
 */
#include "sdk/archive/sparse_archive_stream.h"

#include <cstring>

namespace arc7z {

HRESULT CSparseArchiveStream::ReadBetweenPieces(std::uint64_t, void* data, std::uint32_t count,
                                                std::uint32_t& processed) {
  strayRead_ = true;
  std::memset(data, 0, count);
  processed = count;
  return S_OK;
}

}  // namespace arc7z
