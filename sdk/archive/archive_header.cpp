#include "sdk/archive/archive_header.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace arc7z {
namespace {

constexpr std::array<std::uint8_t, 6> kSignature{'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
// Property ids of the header's layout.
constexpr std::uint8_t kHeader = 0x01;
constexpr std::uint8_t kPackInfo = 0x06;
constexpr std::uint8_t kSize = 0x09;
constexpr std::uint8_t kEncodedHeader = 0x17;
// More packed header streams than any archive writer makes; a bound on what is fetched.
constexpr std::uint64_t kMaxPackedHeaderStreams = 64;

std::uint64_t LittleEndian(std::span<const std::uint8_t> bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) value = value << 8 | bytes[i];
  return value;
}

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes at most 4 GiB at a time; header pieces are far smaller, but say so in the code.
  while (!bytes.empty()) {
    const auto piece = std::min<std::size_t>(bytes.size(), 1u << 30);
    crc = crc32(crc, bytes.data(), static_cast<uInt>(piece));
    bytes = bytes.subspan(piece);
  }
  return static_cast<std::uint32_t>(crc);
}

// Reads the header's numbers one after another; any read past the end fails and stays failed.
class HeaderReader {
 public:
  explicit HeaderReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::optional<std::uint8_t> byte() {
    if (bytes_.empty()) return std::nullopt;
    const std::uint8_t value = bytes_.front();
    bytes_ = bytes_.subspan(1);
    return value;
  }

  // The format's variable-length number: the leading one bits of the first byte count the bytes
  // that follow (little-endian, low bytes first); the first byte's remaining bits are the top.
  std::optional<std::uint64_t> number() {
    const std::optional<std::uint8_t> first = byte();
    if (!first) return std::nullopt;
    std::uint64_t value = 0;
    std::uint8_t mask = 0x80;
    for (int i = 0; i < 8; ++i, mask >>= 1) {
      if ((*first & mask) == 0) return value | static_cast<std::uint64_t>(*first & (mask - 1)) << (8 * i);
      const std::optional<std::uint8_t> next = byte();
      if (!next) return std::nullopt;
      value |= static_cast<std::uint64_t>(*next) << (8 * i);
    }
    return value;
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace

std::optional<EndHeaderPlace> ReadStartHeader(std::span<const std::uint8_t> bytes, std::uint64_t archiveBytes,
                                              std::string& why) {
  if (bytes.size() != kStartHeaderBytes) {
    why = "开头长度 " + std::to_string(bytes.size());
    return std::nullopt;
  }
  if (!std::equal(kSignature.begin(), kSignature.end(), bytes.begin())) {
    why = "不是7z压缩包";
    return std::nullopt;
  }
  if (Crc32(bytes.subspan(12, 20)) != LittleEndian(bytes.subspan(8, 4))) {
    why = "开头校验错误";
    return std::nullopt;
  }
  const std::uint64_t offset = LittleEndian(bytes.subspan(12, 8));
  const std::uint64_t size = LittleEndian(bytes.subspan(20, 8));
  // Each term is checked against what is left, so nothing can wrap around.
  const std::uint64_t room = archiveBytes < kStartHeaderBytes ? 0 : archiveBytes - kStartHeaderBytes;
  if (size == 0 || size > kMaxHeaderBytes || offset > room || size > room - offset) {
    why = "头位置无效：" + std::to_string(offset) + "+" + std::to_string(size);
    return std::nullopt;
  }
  return EndHeaderPlace{{kStartHeaderBytes + offset, size},
                        static_cast<std::uint32_t>(LittleEndian(bytes.subspan(28, 4)))};
}

bool EndHeaderIntact(std::span<const std::uint8_t> bytes, const EndHeaderPlace& place, std::string& why) {
  if (bytes.size() != place.span.size || Crc32(bytes) != place.crc) {
    why = "头校验错误";
    return false;
  }
  return true;
}

std::optional<std::vector<ArchiveSpan>> PackedHeaderStreams(std::span<const std::uint8_t> endHeader,
                                                            const EndHeaderPlace& place, std::string& why) {
  HeaderReader reader(endHeader);
  const std::optional<std::uint8_t> kind = reader.byte();
  if (kind == kHeader) return std::vector<ArchiveSpan>{};
  if (kind != kEncodedHeader) {
    why = "未知的头类型";
    return std::nullopt;
  }
  // The packed streams lie between the start header and the end header.
  const std::uint64_t before = place.span.offset - kStartHeaderBytes;
  const auto fail = [&why](const char* text) {
    why = text;
    return std::nullopt;
  };
  if (reader.byte() != kPackInfo) return fail("压缩的头缺少数据流信息");
  const std::optional<std::uint64_t> packPos = reader.number();
  const std::optional<std::uint64_t> count = reader.number();
  if (!packPos || !count) return fail("压缩的头不完整");
  if (*count == 0 || *count > kMaxPackedHeaderStreams) return fail("压缩的头数据流个数无效");
  if (reader.byte() != kSize) return fail("压缩的头缺少数据流大小");
  if (*packPos > before) return fail("压缩的头数据流位置无效");
  std::vector<ArchiveSpan> streams;
  std::uint64_t next = *packPos;  // from the end of the start header
  std::uint64_t total = 0;
  for (std::uint64_t i = 0; i < *count; ++i) {
    const std::optional<std::uint64_t> size = reader.number();
    if (!size) return fail("压缩的头不完整");
    if (*size > kMaxHeaderBytes - total) return fail("压缩的头太大");
    if (*size > before - next) return fail("压缩的头数据流位置无效");
    total += *size;
    if (*size > 0) streams.push_back({kStartHeaderBytes + next, *size});
    next += *size;
  }
  return streams;
}

}  // namespace arc7z
