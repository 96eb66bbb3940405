/*
 * Fetches a 7z archive's headers by byte range and, from them alone, works out the room its
 * unpacking needs. The start header is fetched first and names where the end header lies. That
 * header, once checked, names any packed header streams, which are fetched too. All the pieces
 * then go to the library as a sparse archive, and the result, or the reason it failed, is written
 * to debug output.
 */
#include "sdk/archive_header_fetch.h"

#include <algorithm>

#include "platform/kernel/debug_output.h"
#include "sdk/archive/arc7z_library.h"
#include "sdk/archive/arc_exception.h"
#include "sdk/archive/archive_header.h"

namespace HobraSdk {
namespace {

std::optional<ArchiveHeaderByRange> readHeader(const std::wstring& libraryPath, const std::string& url,
                                               std::uint64_t archiveBytes, const std::string& unpackFolder,
                                               std::string& why) {
  RangeFetcher fetcher(url, archiveBytes);
  std::optional<ArchiveHeaderPieces> header = fetchArchiveHeader(fetcher, why);
  if (!header) return std::nullopt;
  try {
    // The library is loaded inside the try, so a failure to load is caught and its message becomes
    // why.
    const arc7z::Arc7zLibrary library(libraryPath);
    const std::optional<std::uint64_t> size =
        arc7z::UnpackedSizeFromPieces(library, archiveBytes, header->pieces, unpackFolder, why);
    if (!size) return std::nullopt;
    return ArchiveHeaderByRange{std::move(*header), *size};
  } catch (const arc7z::ArcException& error) {
    why = error.what();
    return std::nullopt;
  }
}

}  // namespace

std::optional<ArchiveHeaderPieces> fetchArchiveHeader(RangeFetcher& fetcher, std::string& why) {
  // Until the file's length is known, value_or makes kStartHeaderBytes the bound; a shorter file
  // limits the first fetch to its own length.
  const std::uint64_t startBytes =
      std::min<std::uint64_t>(arc7z::kStartHeaderBytes, fetcher.fileBytes().value_or(arc7z::kStartHeaderBytes));
  std::optional<std::vector<std::uint8_t>> start = fetcher.fetch(0, startBytes, kHeaderFetchTimeoutSeconds, why);
  if (!start) return std::nullopt;
  // The length is required only after the first fetch, since locating the end header needs it.
  if (!fetcher.fileBytes()) {
    why = "服务器未给出文件长度";
    return std::nullopt;
  }
  const std::optional<arc7z::EndHeaderPlace> place = arc7z::ReadStartHeader(*start, *fetcher.fileBytes(), why);
  if (!place) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> end =
      fetcher.fetch(place->span.offset, place->span.size, kHeaderFetchTimeoutSeconds, why);
  if (!end || !arc7z::EndHeaderIntact(*end, *place, why)) return std::nullopt;
  const std::optional<std::vector<arc7z::ArchiveSpan>> streams = arc7z::PackedHeaderStreams(*end, *place, why);
  if (!streams) return std::nullopt;

  ArchiveHeaderPieces header;
  // headerStart ends as the lowest offset among the end header and the packed streams: with
  // streams at 900 and an end header at 1000 it is 900.
  header.headerStart = place->span.offset;
  header.pieces.push_back({0, std::move(*start)});
  header.pieces.push_back({place->span.offset, std::move(*end)});
  for (const arc7z::ArchiveSpan& span : *streams) {
    std::optional<std::vector<std::uint8_t>> packed =
        fetcher.fetch(span.offset, span.size, kHeaderFetchTimeoutSeconds, why);
    if (!packed) return std::nullopt;
    header.headerStart = std::min(header.headerStart, span.offset);
    header.pieces.push_back({span.offset, std::move(*packed)});
  }
  return header;
}

std::optional<ArchiveHeaderByRange> readArchiveHeaderByRange(const std::wstring& libraryPath, const std::string& url,
                                                             std::int64_t archiveBytes,
                                                             const std::string& unpackFolder) {
  std::string why = "压缩包大小未知";
  std::optional<ArchiveHeaderByRange> read;
  // A size of 0 or less skips the fetch, and the reason set above is the one reported.
  if (archiveBytes > 0)
    read = readHeader(libraryPath, url, static_cast<std::uint64_t>(archiveBytes), unpackFolder, why);
  if (!read)
    OutputDebugStringA(("无法读取压缩包头：" + why).c_str());
  else
    OutputDebugStringA(("解压所需空间：" + std::to_string(read->unpackedBytes)).c_str());
  return read;
}

std::optional<std::uint64_t> unpackedSizeByRange(const std::wstring& libraryPath, const std::string& url,
                                                 std::int64_t archiveBytes, const std::string& unpackFolder) {
  std::optional<ArchiveHeaderByRange> read = readArchiveHeaderByRange(libraryPath, url, archiveBytes, unpackFolder);
  // Only the size is kept; the fetched pieces are dropped.
  if (!read) return std::nullopt;
  return read->unpackedBytes;
}

}  // namespace HobraSdk
