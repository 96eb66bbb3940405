// A package's headers as the range reader takes them before the download: the start header, the
// end header it points to and the packed header streams that one names come from the network.
// Whatever the bytes, every span handed on lies inside the archive (the packed streams between the
// start and end headers) and within the bounds on what is taken into memory; the library, given
// only those pieces, lists the files or refuses without harm.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "platform/codepage/codepage.h"
#include "qeld_config.h"
#include "sdk/archive/arc7z_library.h"
#include "sdk/archive/archive_header.h"
#include "sdk/archive/header_unpacked_size.h"

namespace {

std::unique_ptr<arc7z::Arc7zLibrary> library;

std::vector<std::uint8_t> Slice(std::span<const std::uint8_t> bytes, const arc7z::ArchiveSpan& span) {
  const auto piece = bytes.subspan(span.offset, span.size);
  return {piece.begin(), piece.end()};
}

// The packed streams `header` names, checked against the promises; empty when it names none or
// cannot be read.
std::vector<arc7z::ArchiveSpan> CheckedStreams(std::span<const std::uint8_t> header,
                                               const arc7z::EndHeaderPlace& place) {
  std::string why;
  const auto streams = arc7z::PackedHeaderStreams(header, place, why);
  if (!streams) {
    fuzz::Check(!why.empty(), "a refused header without a reason");
    return {};
  }
  std::uint64_t total = 0;
  std::uint64_t next = arc7z::kStartHeaderBytes;
  for (const arc7z::ArchiveSpan& span : *streams) {
    fuzz::Check(span.size > 0 && span.offset >= next, "packed header streams out of order or empty");
    fuzz::Check(span.offset < place.span.offset && span.size <= place.span.offset - span.offset,
                "a packed header stream reaches into the end header");
    total += span.size;
    next = span.offset + span.size;
  }
  fuzz::Check(total <= arc7z::kMaxHeaderBytes, "packed header streams over the bound");
  return *streams;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Silence();
  library = std::make_unique<arc7z::Arc7zLibrary>(platform::FromUtf8(QELD_7Z_LIBRARY));
  return 0;
}

// The input is the whole archive; a range reader would fetch its pieces.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> archive(data, size);
  // The end header's reading alone, wherever the input would put it: the CRCs seldom hold for a
  // changed input, and the parser must hold without them.
  if (size > arc7z::kStartHeaderBytes)
    CheckedStreams(archive.subspan(arc7z::kStartHeaderBytes),
                   {{arc7z::kStartHeaderBytes + size, size - arc7z::kStartHeaderBytes}, 0});

  std::string why;
  const auto place = arc7z::ReadStartHeader(archive.first(std::min(size, arc7z::kStartHeaderBytes)), size, why);
  if (!place) return 0;
  fuzz::Check(place->span.size > 0 && place->span.size <= arc7z::kMaxHeaderBytes &&
                  place->span.offset >= arc7z::kStartHeaderBytes && place->span.offset <= size &&
                  place->span.size <= size - place->span.offset,
              "an end header outside the archive or over the bound");
  const std::vector<std::uint8_t> end = Slice(archive, place->span);
  const std::vector<arc7z::ArchiveSpan> streams = CheckedStreams(end, *place);
  if (!arc7z::EndHeaderIntact(end, *place, why)) return 0;

  std::vector<arc7z::ArchivePiece> pieces{{0, Slice(archive, {0, arc7z::kStartHeaderBytes})},
                                          {place->span.offset, end}};
  for (const arc7z::ArchiveSpan& span : streams) pieces.push_back({span.offset, Slice(archive, span)});
  arc7z::UnpackedSizeFromPieces(*library, size, std::move(pieces), {}, why);
  return 0;
}
