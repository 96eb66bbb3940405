// ArcArchiveOpener: an archive handler for one archive format, which opens archive files of it.
// Owned by one thread.
#pragma once

#include <cstdint>
#include <optional>

#include "sdk/archive/arc_archive_handler.h"

namespace arc7z {

struct ArcFormat {
  BYTE id;  // the library's format number, part of the handler's class id
  const wchar_t* extension;
};
inline constexpr ArcFormat kFormat7z{7, L".7z"};

class ArcArchiveOpener : public ArcArchiveHandler {
 public:
  ArcArchiveOpener(const Arc7zLibrary& library, const ArcFormat& format)
      : ArcArchiveHandler(library), format_(format) {}

  const ArcFormat& format() const { return format_; }
  // How many threads decode the archives it opens; the library's choice when unset.
  void setDecodingThreads(std::uint32_t threads) { decodingThreads_ = threads; }
  std::optional<std::uint32_t> decodingThreads() const { return decodingThreads_; }

 private:
  ArcFormat format_;
  std::optional<std::uint32_t> decodingThreads_;
};

}  // namespace arc7z
