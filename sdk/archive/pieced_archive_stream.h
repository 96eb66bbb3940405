// CPiecedArchiveStream: an archive of a given length of which some pieces (its headers, fetched by
// range) are held in memory, as the library's seekable input stream. Reads inside a piece are
// served from memory; a read anywhere else is left to the stream that derives from this one. The
// library may call it from its worker threads, one call at a time.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/com/com_object.h"
#include "sdk/archive/arc_interfaces.h"

namespace arc7z {

class CPiecedArchiveStream : public platform::ComObject<IInStream, IStreamGetSize> {
 public:
  // Adds the bytes that lie from `offset` on; pieces must not overlap.
  void AddPiece(std::uint64_t offset, std::vector<std::uint8_t> bytes);

  HRESULT Read(void* data, std::uint32_t size, std::uint32_t* processed) final;
  HRESULT Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t* newPosition) final;
  HRESULT GetSize(std::uint64_t* size) final;

 protected:
  explicit CPiecedArchiveStream(std::uint64_t length) : length_(length) {}
  ~CPiecedArchiveStream() override = default;

  std::uint64_t length() const { return length_; }
  // Reads up to `count` bytes at `position`, which no piece holds (count stops at the next piece
  // and at the end), into data; sets *processed to how many it gave (at least 1 on success).
  virtual HRESULT ReadBetweenPieces(std::uint64_t position, void* data, std::uint32_t count,
                                    std::uint32_t& processed) = 0;

 private:
  std::uint64_t length_;
  std::uint64_t position_ = 0;
  std::map<std::uint64_t, std::vector<std::uint8_t>> pieces_;  // by offset
};

}  // namespace arc7z
