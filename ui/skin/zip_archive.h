// A zip archive held in memory: the skin package's container format.
//
// Reads the central directory once; entries are found by name without regard to ASCII case and
// read whole, stored or deflated (zlib), with their CRC checked. Immutable after construction,
// so one archive may be read from any number of threads at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace SkinUI {

class ZipArchive {
 public:
  struct Entry {
    std::string name;  // as stored (UTF-8 or code page 437 bytes)
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t size = 0;  // uncompressed
    std::uint32_t localHeaderOffset = 0;
  };

  enum class ReadStatus { Ok, Corrupt };

  // Takes a copy of the bytes. An archive whose directory cannot be read is not valid().
  explicit ZipArchive(std::vector<std::uint8_t> bytes);

  bool valid() const { return valid_; }
  const std::vector<Entry>& entries() const { return entries_; }

  // The entry with that name, compared without regard to ASCII case; null when absent.
  const Entry* find(std::string_view name) const;

  // Inflates (or copies) the entry into `out`. Corrupt: a bad local header, an unknown
  // compression method, data that does not inflate to the declared size, or a CRC mismatch.
  ReadStatus read(const Entry& entry, std::string& out) const;

 private:
  bool readDirectory();

  std::vector<std::uint8_t> bytes_;
  std::vector<Entry> entries_;
  bool valid_ = false;
};

}  // namespace SkinUI
