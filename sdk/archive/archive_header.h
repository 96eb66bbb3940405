// The parts of a 7z archive that say what it holds, found from its two ends: the 32-byte start
// header names where the end header lies, and an end header that is itself packed ("encoded")
// names where its packed bytes lie. Everything here reads bytes from the network, so every
// number is bounded before it is used. Pure functions, safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace arc7z {

// A stretch of the archive file: `size` bytes from byte `offset`.
struct ArchiveSpan {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  bool operator==(const ArchiveSpan&) const = default;
};

inline constexpr std::size_t kStartHeaderBytes = 32;
// The most header bytes taken into memory: the end header, and the packed streams it names.
inline constexpr std::uint64_t kMaxHeaderBytes = 64ull << 20;

// Where the end header lies and the CRC32 its bytes must have.
struct EndHeaderPlace {
  ArchiveSpan span;
  std::uint32_t crc = 0;
};

// Reads the start header of an archive of archiveBytes bytes: signature, its own CRC, and an end
// header of 1 to kMaxHeaderBytes bytes that lies wholly inside the archive. nullopt with `why` set
// when any of that fails.
std::optional<EndHeaderPlace> ReadStartHeader(std::span<const std::uint8_t> bytes, std::uint64_t archiveBytes,
                                              std::string& why);

// Whether the end header's bytes have the CRC the start header gave; `why` set when not.
bool EndHeaderIntact(std::span<const std::uint8_t> bytes, const EndHeaderPlace& place, std::string& why);

// The packed streams an encoded end header names (none for a plain one), each inside the archive
// and before the end header, together at most kMaxHeaderBytes. nullopt with `why` set when the
// header cannot be read that far or names more than that.
std::optional<std::vector<ArchiveSpan>> PackedHeaderStreams(std::span<const std::uint8_t> endHeader,
                                                            const EndHeaderPlace& place, std::string& why);

}  // namespace arc7z
