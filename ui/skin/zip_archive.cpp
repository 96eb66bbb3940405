/*
 * Parses a zip archive held in memory. The constructor finds the end record, walks the central
 * directory into entries_, and sets valid_ from the result. find searches entries_ in order,
 * comparing names without regard to ASCII case. read checks the entry's local header, copies or
 * inflates its data into a buffer of the size the directory declares, and accepts the result only
 * when the CRC matches. Multi-byte fields are read little-endian through U16 and U32.
 */
#include "ui/skin/zip_archive.h"

#include <zlib.h>

#include <algorithm>

namespace SkinUI {
namespace {

constexpr std::uint32_t kEndOfDirectorySignature = 0x06054b50;
constexpr std::uint32_t kDirectoryEntrySignature = 0x02014b50;
constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::size_t kEndOfDirectorySize = 22;
constexpr std::size_t kDirectoryEntrySize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

bool Inflate(const std::uint8_t* data, std::size_t size, std::string& out) {
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;  // raw deflate, no zlib header
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = static_cast<uInt>(size);
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&stream, Z_FINISH);
  // Success needs both the end of the stream and an exactly filled buffer, so data that inflates
  // shorter or longer than the declared size is refused.
  const bool complete = result == Z_STREAM_END && stream.avail_out == 0;
  inflateEnd(&stream);
  return complete;
}

}  // namespace

ZipArchive::ZipArchive(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) { valid_ = readDirectory(); }

bool ZipArchive::readDirectory() {
  if (bytes_.size() < kEndOfDirectorySize) return false;
  // The end record sits at the very end, followed only by an archive comment of up to 64 KiB.
  const std::size_t lowest =
      bytes_.size() > kEndOfDirectorySize + 0xFFFF ? bytes_.size() - kEndOfDirectorySize - 0xFFFF : 0;
  std::size_t end = bytes_.size() - kEndOfDirectorySize;
  // The search runs backwards from the last position where the 22-byte record fits, so the
  // signature found last in the bytes is used.
  while (U32(&bytes_[end]) != kEndOfDirectorySignature) {
    if (end == lowest) return false;
    --end;
  }
  const std::uint8_t* record = &bytes_[end];
  const std::size_t count = U16(record + 10);
  std::size_t offset = U32(record + 16);
  // The directory must start and end before the end record; e.g. with end at 1000 and offset 900,
  // its size may be at most 100.
  if (offset > end || U32(record + 12) > end - offset) return false;

  for (std::size_t i = 0; i < count; ++i) {
    if (end - offset < kDirectoryEntrySize) return false;
    const std::uint8_t* header = &bytes_[offset];
    if (U32(header) != kDirectoryEntrySignature) return false;
    const std::size_t nameLength = U16(header + 28);
    const std::size_t recordLength = kDirectoryEntrySize + nameLength + U16(header + 30) + U16(header + 32);
    // Each record is 46 bytes plus its name, extra-field and comment lengths. A record running
    // past the end record makes the whole directory unreadable.
    if (end - offset < recordLength) return false;
    Entry entry;
    entry.method = U16(header + 10);
    entry.crc = U32(header + 16);
    entry.compressedSize = U32(header + 20);
    entry.size = U32(header + 24);
    entry.localHeaderOffset = U32(header + 42);
    entry.name.assign(reinterpret_cast<const char*>(header + kDirectoryEntrySize), nameLength);
    entries_.push_back(std::move(entry));
    offset += recordLength;
  }
  return true;
}

const ZipArchive::Entry* ZipArchive::find(std::string_view name) const {
  for (const Entry& entry : entries_)
    if (EqualIgnoringAsciiCase(entry.name, name)) return &entry;
  return nullptr;
}

ZipArchive::ReadStatus ZipArchive::read(const Entry& entry, std::string& out) const {
  const std::size_t local = entry.localHeaderOffset;
  // The checks subtract from bytes_.size() instead of adding offsets, so no sum can wrap around.
  if (local > bytes_.size() || bytes_.size() - local < kLocalHeaderSize) return ReadStatus::Corrupt;
  const std::uint8_t* header = &bytes_[local];
  if (U32(header) != kLocalHeaderSignature) return ReadStatus::Corrupt;
  // Sizes come from the directory: the local header may defer them to a trailing descriptor.
  const std::size_t dataOffset = local + kLocalHeaderSize + U16(header + 26) + U16(header + 28);
  if (dataOffset > bytes_.size() || bytes_.size() - dataOffset < entry.compressedSize) return ReadStatus::Corrupt;
  const std::uint8_t* data = &bytes_[dataOffset];

  // The output is sized from the directory. A deflated entry of size zero skips inflation and is
  // judged by its CRC alone.
  out.assign(entry.size, '\0');
  if (entry.method == kStored) {
    if (entry.compressedSize != entry.size) return ReadStatus::Corrupt;
    std::copy(data, data + entry.size, out.begin());
  } else if (entry.method == kDeflated) {
    if (entry.size != 0 && !Inflate(data, entry.compressedSize, out)) return ReadStatus::Corrupt;
  } else {
    return ReadStatus::Corrupt;
  }
  // The CRC covers the uncompressed bytes, for stored and deflated entries alike.
  const auto crc = crc32(0L, reinterpret_cast<const Bytef*>(out.data()), static_cast<uInt>(out.size()));
  return crc == entry.crc ? ReadStatus::Ok : ReadStatus::Corrupt;
}

}  // namespace SkinUI
