/*
 * Reads a program file's version without loading it. readVersion opens the file through FileReader
 * and tries the PE layout first, then ELF; each yields one VS_FIXEDFILEINFO. For PE it walks the
 * DOS header, PE header, section table and resource directory down to the first version resource.
 * For ELF it finds the .note.fileversion section and its FileVersion note, and fixedInfo fills in
 * the rest. Each exported call reads the file again, and VerQueryValueW hands back the caller's
 * copy of the structure in place.
 */
#include "platform/version/file_version.h"

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/last_error.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Limits on what is read from a file, so that a damaged header cannot ask for gigabytes.
constexpr std::uint64_t kMaxTableBytes = 16u << 20;

class FileReader {
 public:
  explicit FileReader(const std::string& path) : in_(path, std::ios::binary) {}
  bool isOpen() const { return in_.is_open(); }

  // Each read clears earlier failure flags and seeks afresh, so a short read at one offset does
  // not spoil the next one. Sizes above kMaxTableBytes (16 MiB) and reads past the end give
  // nullopt.
  std::optional<Bytes> read(std::uint64_t offset, std::uint64_t size) {
    if (size > kMaxTableBytes) return std::nullopt;
    Bytes bytes(static_cast<std::size_t>(size));
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    if (!in_ || !in_.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
      return std::nullopt;
    return bytes;
  }

 private:
  std::ifstream in_;
};

// Assembles width bytes starting at at into an integer, most significant first. For little-endian
// it walks the bytes backwards, so bytes 34 12 read as 0x1234. The caller must already have
// checked the range.
std::uint64_t number(const Bytes& b, std::size_t at, std::size_t width, bool bigEndian) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    std::size_t index = bigEndian ? at + i : at + width - 1 - i;
    value = (value << 8) | b[index];
  }
  return value;
}
std::uint32_t le16(const Bytes& b, std::size_t at) { return static_cast<std::uint32_t>(number(b, at, 2, false)); }
std::uint32_t le32(const Bytes& b, std::size_t at) { return static_cast<std::uint32_t>(number(b, at, 4, false)); }
// Written as size <= size - at so that a huge at or size cannot overflow the sum.
bool fits(const Bytes& b, std::uint64_t at, std::uint64_t size) { return at <= b.size() && size <= b.size() - at; }

// An ELF note carries only the file version, so every other field stays zero.
VS_FIXEDFILEINFO fixedInfo(std::uint32_t versionMS, std::uint32_t versionLS) {
  VS_FIXEDFILEINFO info{};
  info.dwSignature = VS_FFI_SIGNATURE;
  info.dwStrucVersion = 0x00010000;
  info.dwFileVersionMS = versionMS;
  info.dwFileVersionLS = versionLS;
  return info;
}

// --- PE: DOS header -> PE header -> resource directory (type 16, first name, first language) ---

std::optional<VS_FIXEDFILEINFO> fromVersionBlock(const Bytes& block) {
  if (!fits(block, 0, 6)) return std::nullopt;
  // Offset 2 holds the value's length; the UTF-16 key starts at offset 6.
  std::uint32_t valueLength = le16(block, 2);
  std::size_t at = 6;
  while (fits(block, at, 2) && le16(block, at) != 0) at += 2;  // the key, "VS_VERSION_INFO"
  // Steps past the key's zero terminator and rounds up to a 4-byte boundary. The 15-character key
  // ends at 36, giving (36 + 2 + 3) & ~3 = 40.
  at = (at + 2 + 3) & ~std::size_t{3};
  if (valueLength < sizeof(VS_FIXEDFILEINFO) || !fits(block, at, sizeof(VS_FIXEDFILEINFO)) ||
      le32(block, at) != VS_FFI_SIGNATURE)
    return std::nullopt;
  VS_FIXEDFILEINFO info{};
  // Copies all 13 DWORDs one by one as little-endian, treating the struct as consecutive DWORD
  // fields starting at dwSignature.
  for (std::size_t i = 0; i < sizeof(info) / 4; ++i) (&info.dwSignature)[i] = le32(block, at + 4 * i);
  return info;
}

std::optional<VS_FIXEDFILEINFO> readPe(FileReader& file) {
  auto dos = file.read(0, 64);
  if (!dos || (*dos)[0] != 'M' || (*dos)[1] != 'Z') return std::nullopt;
  // Offset 0x3C of the DOS header holds the file offset of the PE header.
  std::uint32_t peOffset = le32(*dos, 0x3C);
  auto header = file.read(peOffset, 24);
  if (!header || std::memcmp(header->data(), "PE\0\0", 4) != 0) return std::nullopt;
  // In the 20-byte file header that follows "PE\0\0", the section count sits at 6 and the optional
  // header's size at 20.
  std::uint32_t sectionCount = le16(*header, 6);
  std::uint32_t optionalSize = le16(*header, 20);
  auto optional = file.read(std::uint64_t{peOffset} + 24, optionalSize);
  if (!optional || !fits(*optional, 0, 2)) return std::nullopt;
  std::uint32_t magic = le16(*optional, 0);
  // 0x10b marks the 32-bit optional header, whose data directories start at 96; 0x20b marks the
  // 64-bit one, whose directories start at 112.
  std::size_t directories = magic == 0x10b ? 96 : magic == 0x20b ? 112 : 0;
  // The word just before the directories is their count. The resource directory is entry 2, 8
  // bytes at offset 16, so at least 3 entries and 24 bytes must be present.
  if (!directories || !fits(*optional, directories, 24) || le32(*optional, directories - 4) < 3) return std::nullopt;
  std::uint32_t resourceRva = le32(*optional, directories + 16);
  auto sections = file.read(std::uint64_t{peOffset} + 24 + optionalSize, std::uint64_t{sectionCount} * 40);
  if (!sections || resourceRva == 0) return std::nullopt;

  // Maps an image-relative address to a file offset through the section whose raw data covers it.
  // Each 40-byte section entry gives the address at 12, the raw size at 16 and the file position
  // at 20.
  auto fileOffset = [&](std::uint32_t rva) -> std::optional<std::uint64_t> {
    for (std::uint32_t s = 0; s < sectionCount; ++s) {
      std::uint32_t address = le32(*sections, s * 40 + 12);
      std::uint32_t rawSize = le32(*sections, s * 40 + 16);
      if (rva >= address && rva - address < rawSize)
        return std::uint64_t{le32(*sections, s * 40 + 20)} + (rva - address);
    }
    return std::nullopt;
  };
  auto resourceOffset = fileOffset(resourceRva);
  if (!resourceOffset) return std::nullopt;

  // Walks one directory level: the entry with the id (or the first entry, for any id). The
  // section is read piece by piece: a game's resources may be large.
  auto entry = [&](std::uint32_t directory, std::optional<std::uint32_t> id) -> std::optional<std::uint32_t> {
    auto header = file.read(*resourceOffset + directory, 16);
    if (!header) return std::nullopt;
    std::uint32_t named = le16(*header, 12);
    // Named entries come first. A numeric id is looked for only among the id entries after them,
    // while with no id the very first entry is taken.
    std::uint32_t count = named + le16(*header, 14);
    auto entries = file.read(*resourceOffset + directory + 16, std::uint64_t{count} * 8);
    if (!entries) return std::nullopt;
    for (std::uint32_t i = id ? named : 0; i < count; ++i)
      if (!id || le32(*entries, i * 8) == *id) return le32(*entries, i * 8 + 4);
    return std::nullopt;
  };
  constexpr std::uint32_t kSubdirectory = 0x80000000u;
  // Three levels are walked: type 16, then the first name, then the first language. The last must
  // lead to a data entry, not to a subdirectory.
  auto names = entry(0, 16u);
  if (!names || !(*names & kSubdirectory)) return std::nullopt;
  auto languages = entry(*names & ~kSubdirectory, std::nullopt);
  if (!languages || !(*languages & kSubdirectory)) return std::nullopt;
  auto dataEntry = entry(*languages & ~kSubdirectory, std::nullopt);
  if (!dataEntry || (*dataEntry & kSubdirectory)) return std::nullopt;
  // The data entry gives the block's image-relative address at 0 and its size at 4.
  auto data = file.read(*resourceOffset + *dataEntry, 8);
  if (!data) return std::nullopt;
  auto blockOffset = fileOffset(le32(*data, 0));
  if (!blockOffset) return std::nullopt;
  auto block = file.read(*blockOffset, le32(*data, 4));
  return block ? fromVersionBlock(*block) : std::nullopt;
}

// --- ELF: section ".note.fileversion", note owner "FileVersion", type 1 ---

std::optional<VS_FIXEDFILEINFO> readElf(FileReader& file) {
  auto ident = file.read(0, 64);
  if (!ident || std::memcmp(ident->data(),
                            "\x7f"
                            "ELF",
                            4) != 0)
    return std::nullopt;
  // Byte 4 equal to 2 means 64-bit and byte 5 equal to 2 means big-endian; these choose the header
  // offsets and byte order below.
  bool wide = (*ident)[4] == 2;
  bool big = (*ident)[5] == 2;
  auto n = [big](const Bytes& b, std::size_t at, std::size_t width) { return number(b, at, width, big); };
  std::uint64_t tableOffset = wide ? n(*ident, 0x28, 8) : n(*ident, 0x20, 4);
  std::uint64_t entrySize = n(*ident, wide ? 0x3A : 0x2E, 2);
  std::uint64_t count = n(*ident, wide ? 0x3C : 0x30, 2);
  std::uint64_t namesIndex = n(*ident, wide ? 0x3E : 0x32, 2);
  // Rejects entries smaller than a section header (0x28 or 0x18 bytes) and a names index outside
  // the table.
  if (entrySize < (wide ? 0x28u : 0x18u) || namesIndex >= count) return std::nullopt;
  auto table = file.read(tableOffset, entrySize * count);
  if (!table) return std::nullopt;
  auto sectionData = [&](std::uint64_t index) {
    // Within an entry, a section's file offset and size sit at 0x18 and 0x20 for 64-bit files, or
    // at 0x10 and 0x14 for 32-bit ones.
    std::size_t at = static_cast<std::size_t>(index * entrySize);
    return file.read(wide ? n(*table, at + 0x18, 8) : n(*table, at + 0x10, 4),
                     wide ? n(*table, at + 0x20, 8) : n(*table, at + 0x14, 4));
  };
  auto names = sectionData(namesIndex);
  if (!names) return std::nullopt;
  for (std::uint64_t s = 0; s < count; ++s) {
    // The first word of each entry is its name's offset in the names section; the 18 bytes
    // compared include the terminator.
    std::uint64_t nameAt = n(*table, static_cast<std::size_t>(s * entrySize), 4);
    if (!fits(*names, nameAt, 18) || std::memcmp(names->data() + nameAt, ".note.fileversion", 18) != 0) continue;
    auto notes = sectionData(s);
    if (!notes) return std::nullopt;
    for (std::uint64_t at = 0; fits(*notes, at, 12);) {
      std::uint64_t nameSize = n(*notes, at, 4), descriptionSize = n(*notes, at + 4, 4), type = n(*notes, at + 8, 4);
      // The name is padded to 4 bytes, so nameSize 12 puts the description at at + 24.
      std::uint64_t name = at + 12, description = name + ((nameSize + 3) & ~3ull);
      if (!fits(*notes, name, nameSize) || !fits(*notes, description, descriptionSize)) break;
      if (type == 1 && nameSize == 12 && std::memcmp(notes->data() + name, "FileVersion", 12) == 0 &&
          descriptionSize >= 8)
        return fixedInfo(le32(*notes, description), le32(*notes, description + 4));
      // Moves past the description, padded to 4 bytes, to the next note.
      at = description + ((descriptionSize + 3) & ~3ull);
    }
  }
  return std::nullopt;
}

std::optional<VS_FIXEDFILEINFO> readVersion(LPCWSTR fileName) {
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  FileReader file(platform::ToUtf8(fileName));
  if (!file.isOpen()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  auto info = readPe(file);
  // A file that is neither PE nor ELF fails both readers and ends with
  // ERROR_RESOURCE_TYPE_NOT_FOUND.
  if (!info) info = readElf(file);
  if (!info) SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return info;
}

}  // namespace

DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle) {
  if (handle) *handle = 0;
  // The whole file is parsed just to report the size.
  return readVersion(fileName) ? sizeof(VS_FIXEDFILEINFO) : 0;
}

BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD, DWORD length, LPVOID data) {
  // The buffer is checked first, so a short buffer is reported even when the file is missing.
  if (!data || length < sizeof(VS_FIXEDFILEINFO)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  auto info = readVersion(fileName);
  if (!info) return FALSE;
  std::memcpy(data, &*info, sizeof *info);
  return TRUE;
}

BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length) {
  // Only the root block "\\" is answered; any other sub-block gives FALSE.
  if (!block || !subBlock || !buffer || std::wcscmp(subBlock, L"\\") != 0) return FALSE;
  auto* info = static_cast<const VS_FIXEDFILEINFO*>(block);
  if (info->dwSignature != VS_FFI_SIGNATURE) return FALSE;
  *buffer = const_cast<VS_FIXEDFILEINFO*>(info);
  if (length) *length = sizeof(VS_FIXEDFILEINFO);
  return TRUE;
}
