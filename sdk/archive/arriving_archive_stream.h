// CArrivingArchiveStream: an archive that is still downloading, as the library's seekable input
// stream. Its header pieces (fetched by range before the body) are served from memory; every other
// byte is read from the download's file once it has arrived there, the read waiting (asleep) while
// it has not. Reads fail once the download is cancelled. The library may call it from its worker
// threads, one call at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sdk/archive/arriving_file.h"
#include "sdk/archive/header_unpacked_size.h"
#include "sdk/archive/pieced_archive_stream.h"

namespace arc7z {

// An archive on its way: the file the download fills, how far it has come, and its header pieces.
struct ArrivingArchive {
  std::string path;
  std::shared_ptr<ArrivingFile> arrival;
  std::vector<ArchivePiece> header;
};

// Whether the complete file holds at every piece's place the bytes of that piece: the header the
// extraction read is the downloaded archive's own, not that of a file the server had before.
bool FileHoldsHeader(const ArrivingArchive& archive);

class CArrivingArchiveStream final : public CPiecedArchiveStream {
 public:
  explicit CArrivingArchiveStream(const ArrivingArchive& archive);

 private:
  ~CArrivingArchiveStream() override;
  HRESULT ReadBetweenPieces(std::uint64_t position, void* data, std::uint32_t count, std::uint32_t& processed) override;

  std::string path_;
  std::shared_ptr<ArrivingFile> arrival_;
  int fd_ = -1;  // opened at the first read of the file: the download may not have made it before
};

}  // namespace arc7z
