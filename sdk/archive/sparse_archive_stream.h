// CSparseArchiveStream: an archive of a given length of which only some pieces are known (its
// headers, fetched by range), as the library's seekable input stream. The known pieces are served
// from memory and every other byte reads as zero; a read that starts outside the pieces is
// remembered, since it means the library wanted more than the pieces hold. The library may call
// it from its worker threads, one call at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/com/com_object.h"
#include "sdk/archive/arc_interfaces.h"

namespace arc7z {

class CSparseArchiveStream final : public platform::ComObject<IInStream, IStreamGetSize> {
 public:
  explicit CSparseArchiveStream(std::uint64_t length) : length_(length) {}

  // Adds the bytes that lie from `offset` on; pieces must not overlap.
  void AddPiece(std::uint64_t offset, std::vector<std::uint8_t> bytes);
  // Whether any read started outside the known pieces.
  bool ReadOutsidePieces() const { return strayRead_; }

  HRESULT Read(void* data, std::uint32_t size, std::uint32_t* processed) override;
  HRESULT Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t* newPosition) override;
  HRESULT GetSize(std::uint64_t* size) override;

 private:
  ~CSparseArchiveStream() override = default;

  std::uint64_t length_;
  std::uint64_t position_ = 0;
  std::map<std::uint64_t, std::vector<std::uint8_t>> pieces_;  // by offset
  std::atomic<bool> strayRead_{false};
};

}  // namespace arc7z
