// The header of a 7z package before it is downloaded, read by HTTP range requests: the start
// header, the end header it points to and, when that is packed, the packed header streams. Each
// piece is checked (signature, CRCs, bounds) before the next is asked for; the extraction library
// then reads the header from those pieces alone. Safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sdk/archive/header_unpacked_size.h"
#include "sdk/range_fetch.h"

namespace HobraSdk {

// How long one range request for a piece of the header may take.
inline constexpr long kHeaderFetchTimeoutSeconds = 30;

struct ArchiveHeaderPieces {
  std::vector<arc7z::ArchivePiece> pieces;  // the start header, the end header, its packed streams
  // Where the header's bytes begin (its packed streams, else the end header): the blocks' packed
  // streams lie between the start header and here.
  std::uint64_t headerStart = 0;
};

// The header pieces of the archive `fetcher` reads (its length known, or told by the first
// answer); nullopt with `why` set when an answer is not exactly the range asked or a piece is not
// sound.
std::optional<ArchiveHeaderPieces> fetchArchiveHeader(RangeFetcher& fetcher, std::string& why);

// The header of the 7z archive of archiveBytes bytes at url, read by range, and what unpacking it
// into unpackFolder adds to the disk (its files' sizes less those of the files there that they
// replace), read with the extraction library at libraryPath; a debug line "解压所需空间：N" gives
// it. nullopt, with one debug line saying why, when the server does not answer each range with
// exactly that range (206), the pieces are not a sound 7z header, or the library needs more than
// the header to list the files.
struct ArchiveHeaderByRange {
  ArchiveHeaderPieces header;
  std::uint64_t unpackedBytes = 0;
};
std::optional<ArchiveHeaderByRange> readArchiveHeaderByRange(const std::wstring& libraryPath, const std::string& url,
                                                             std::int64_t archiveBytes,
                                                             const std::string& unpackFolder);

// Only the room to unpack, as readArchiveHeaderByRange tells it.
std::optional<std::uint64_t> unpackedSizeByRange(const std::wstring& libraryPath, const std::string& url,
                                                 std::int64_t archiveBytes, const std::string& unpackFolder);

}  // namespace HobraSdk
