// The unpacked size of a 7z package before it is downloaded, read from its header by HTTP range
// requests: the start header, the end header it points to and, when that is packed, the packed
// header streams. Each piece is checked (signature, CRCs, bounds) before the next is asked for;
// the extraction library then reads the header from those pieces alone. Safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace HobraSdk {

// How long one range request may take.
inline constexpr long kHeaderFetchTimeoutSeconds = 30;

// What unpacking the 7z archive of archiveBytes bytes at url into unpackFolder adds to the disk
// (its files' sizes less those of the files there that they replace), read with the extraction
// library at libraryPath; a debug line "解压所需空间：N" gives it. nullopt, with one debug line saying why, when the server does not
// answer each range with exactly that range (206), the pieces are not a sound 7z header, or the
// library needs more than the header to list the files.
std::optional<std::uint64_t> unpackedSizeByRange(const std::wstring& libraryPath, const std::string& url,
                                                 std::int64_t archiveBytes, const std::string& unpackFolder);

}  // namespace HobraSdk
