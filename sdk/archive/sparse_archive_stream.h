// CSparseArchiveStream: an archive of a given length of which only its header pieces are known,
// as the library's seekable input stream: every other byte reads as zero, and a read that starts
// outside the pieces is remembered, since it means the library wanted more than the pieces hold.
#pragma once

#include <atomic>
#include <cstdint>

#include "sdk/archive/pieced_archive_stream.h"

namespace arc7z {

class CSparseArchiveStream final : public CPiecedArchiveStream {
 public:
  explicit CSparseArchiveStream(std::uint64_t length) : CPiecedArchiveStream(length) {}

  // Whether any read started outside the known pieces.
  bool ReadOutsidePieces() const { return strayRead_; }

 private:
  ~CSparseArchiveStream() override = default;
  HRESULT ReadBetweenPieces(std::uint64_t position, void* data, std::uint32_t count, std::uint32_t& processed) override;

  std::atomic<bool> strayRead_{false};
};

}  // namespace arc7z
