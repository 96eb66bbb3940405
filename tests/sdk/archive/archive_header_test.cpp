/*
 * Tests the reading of a 7z archive's start header, the integrity check of its end header, and the
 * pack info of an encoded end header. StartHeader builds a 32-byte start header whose CRC is
 * correct, and the parameterised cases damage or resize it; ReadStartHeader must then give the end
 * header's span and CRC only when that span is sound and lies inside the archive. EndHeaderIntact
 * is checked against the CRC and length recorded in an EndHeaderPlace. PackedHeaderStreams must
 * turn pack positions into absolute spans that end no later than the end header and stay within
 * kMaxHeaderBytes in total.
 */
#include "sdk/archive/archive_header.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace {

using arc7z::ArchiveSpan;
using arc7z::EndHeaderPlace;
using Bytes = std::vector<std::uint8_t>;

// Writes the low `count` bytes of value, least significant first, starting at `at`; bytes must
// already be long enough, since operator[] does not grow the vector.
void PutLittleEndian(Bytes& bytes, std::size_t at, std::uint64_t value, int count) {
  for (int i = 0; i < count; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// zlib's CRC-32 started from 0, i.e. a fresh checksum over exactly `size` bytes.
std::uint32_t Crc(const std::uint8_t* data, std::size_t size) {
  return static_cast<std::uint32_t>(crc32(0L, data, static_cast<uInt>(size)));
}

// A start header as 7z writes it, its CRC right unless told otherwise.
Bytes StartHeader(std::uint64_t offset, std::uint64_t size, std::uint32_t endCrc = 0x12345678) {
  // The first six bytes are the signature that the wrong_signature case breaks, followed by two
  // version bytes.
  Bytes bytes{'7', 'z', 0xBC, 0xAF, 0x27, 0x1C, 0, 4};
  // Zero-fills bytes 8..31 so that every field is defined before the CRC is taken.
  bytes.resize(32);
  PutLittleEndian(bytes, 12, offset, 8);
  PutLittleEndian(bytes, 20, size, 8);
  PutLittleEndian(bytes, 28, endCrc, 4);
  // The start header CRC covers bytes 12..31, so it must be written after offset, size and end
  // CRC; changing any of them afterwards, as damaged_offset does, leaves it wrong.
  PutLittleEndian(bytes, 8, Crc(bytes.data() + 12, 20), 4);
  return bytes;
}

struct StartCase {
  const char* name;
  Bytes bytes;
  std::uint64_t archiveBytes;
  std::optional<ArchiveSpan> endHeader;
};
// Lets gtest print the case name rather than a dump of its bytes.
void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

// Takes the vector by value, so the header it was given stays undamaged for other cases.
Bytes WithByte(Bytes bytes, std::size_t at, std::uint8_t value) {
  bytes[at] = value;
  return bytes;
}

Bytes WithoutLastByte(Bytes bytes) {
  bytes.pop_back();
  return bytes;
}

class StartHeaderTest : public testing::TestWithParam<StartCase> {};

TEST_P(StartHeaderTest, GivesTheEndHeaderOnlyWhenSoundAndInside) {
  std::string why;
  // For "sound", offset 1000 past the 32-byte start header gives a span of {1032, 50}, which ends
  // at 1082, exactly the archive size.
  const auto place = arc7z::ReadStartHeader(GetParam().bytes, GetParam().archiveBytes, why);
  ASSERT_EQ(place.has_value(), GetParam().endHeader.has_value()) << why;
  if (place) {
    EXPECT_EQ(place->span, *GetParam().endHeader);
    // Every StartHeader here keeps the default end CRC, so the reader must pass it through
    // unchanged.
    EXPECT_EQ(place->crc, 0x12345678u);
  } else {
    EXPECT_FALSE(why.empty());
  }
}

constexpr std::uint64_t kMax = ~std::uint64_t{0};
// one_byte_past_the_end reaches 1032 + 51 = 1083 > 1082; short leaves 31 bytes; an empty end
// header is refused even though it lies inside.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartHeaderTest,
    testing::Values(StartCase{"sound", StartHeader(1000, 50), 1082, ArchiveSpan{1032, 50}},
                    StartCase{"end_header_ends_the_archive_exactly", StartHeader(0, 1), 33, ArchiveSpan{32, 1}},
                    StartCase{"one_byte_past_the_end", StartHeader(1000, 51), 1082, std::nullopt},
                    StartCase{"offset_that_wraps_around", StartHeader(kMax - 10, 50), 1082, std::nullopt},
                    StartCase{"size_that_wraps_around", StartHeader(10, kMax), 1082, std::nullopt},
                    StartCase{"empty_end_header", StartHeader(10, 0), 1082, std::nullopt},
                    StartCase{"end_header_over_the_bound", StartHeader(0, arc7z::kMaxHeaderBytes + 1), 1ull << 40,
                              std::nullopt},
                    StartCase{"end_header_at_the_bound", StartHeader(0, arc7z::kMaxHeaderBytes), 1ull << 40,
                              ArchiveSpan{32, arc7z::kMaxHeaderBytes}},
                    StartCase{"archive_shorter_than_a_start_header", StartHeader(0, 1), 20, std::nullopt},
                    StartCase{"damaged_crc", WithByte(StartHeader(1000, 50), 9, 0), 1082, std::nullopt},
                    StartCase{"damaged_offset", WithByte(StartHeader(1000, 50), 12, 1), 1082, std::nullopt},
                    StartCase{"wrong_signature", WithByte(StartHeader(1000, 50), 2, 0xBD), 1082, std::nullopt},
                    StartCase{"short", WithoutLastByte(StartHeader(1000, 50)), 1082, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EndHeader, IsIntactOnlyWithItsCrcAndLength) {
  const Bytes header{0x17, 0x06, 0x00, 0x01, 0x09, 0x10, 0x00};
  // The CRC covers the whole header, and the span length 7 must match the bytes given.
  const EndHeaderPlace place{{100, header.size()}, Crc(header.data(), header.size())};
  std::string why;
  EXPECT_TRUE(arc7z::EndHeaderIntact(header, place, why));
  // A single changed byte fails on the CRC, and one byte fewer fails on the length.
  EXPECT_FALSE(arc7z::EndHeaderIntact(WithByte(header, 5, 0x11), place, why));
  EXPECT_FALSE(arc7z::EndHeaderIntact(WithoutLastByte(header), place, why));
}

struct EncodedCase {
  const char* name;
  Bytes header;
  std::optional<std::vector<ArchiveSpan>> streams;
};
void PrintTo(const EncodedCase& c, std::ostream* out) { *out << c.name; }

class PackedHeaderStreamsTest : public testing::TestWithParam<EncodedCase> {};

// The end header lies at 32 + 1000 of a longer archive, so 1000 bytes lie before it.
TEST_P(PackedHeaderStreamsTest, ReadsThePackInfoWithinBounds) {
  // Each stream's span starts at 32 plus its pack position, and it must end by 1032.
  const EndHeaderPlace place{{1032, GetParam().header.size()}, 0};
  std::string why;
  const auto streams = arc7z::PackedHeaderStreams(GetParam().header, place, why);
  ASSERT_EQ(streams.has_value(), GetParam().streams.has_value()) << why;
  if (streams)
    EXPECT_EQ(*streams, *GetParam().streams);
  else
    EXPECT_FALSE(why.empty());
}

// Numbers in the format's encoding: 0x92 0x34 is 0x1234 (one byte follows, the first byte's low
// bits are the top); 0xFF and eight bytes is a whole 64-bit number.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackedHeaderStreamsTest,
    testing::Values(
        EncodedCase{"plain_header_names_none", {0x01, 0x04, 0x06}, std::vector<ArchiveSpan>{}},
        EncodedCase{
            "one_stream", {0x17, 0x06, 0x64, 0x01, 0x09, 0x7F, 0x0A, 0x00}, std::vector<ArchiveSpan>{{132, 127}}},
        EncodedCase{"two_byte_numbers",
                    {0x17, 0x06, 0x80, 0xC8, 0x01, 0x09, 0x81, 0x2C, 0x00},
                    std::vector<ArchiveSpan>{{232, 300}}},
        EncodedCase{"stream_ends_where_the_end_header_begins",
                    {0x17, 0x06, 0x83, 0x84, 0x01, 0x09, 0x64},
                    std::vector<ArchiveSpan>{{932, 100}}},
        EncodedCase{"two_streams_in_a_row",
                    {0x17, 0x06, 0x0A, 0x02, 0x09, 0x14, 0x1E},
                    std::vector<ArchiveSpan>{{42, 20}, {62, 30}}},
        EncodedCase{"stream_one_byte_into_the_end_header", {0x17, 0x06, 0x83, 0x84, 0x01, 0x09, 0x65}, std::nullopt},
        EncodedCase{"pack_pos_past_the_end_header", {0x17, 0x06, 0x83, 0xE9, 0x01, 0x09, 0x00}, std::nullopt},
        EncodedCase{"nine_byte_size_that_wraps",
                    {0x17, 0x06, 0x0A, 0x02, 0x09, 0x14, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                    std::nullopt},
        EncodedCase{"no_streams", {0x17, 0x06, 0x00, 0x00, 0x09}, std::nullopt},
        EncodedCase{"more_streams_than_the_bound", {0x17, 0x06, 0x00, 0x41, 0x09}, std::nullopt},
        EncodedCase{"sizes_cut_short", {0x17, 0x06, 0x00, 0x02, 0x09, 0x01}, std::nullopt},
        EncodedCase{"number_cut_short", {0x17, 0x06, 0xC0, 0x01}, std::nullopt},
        EncodedCase{"no_pack_info", {0x17, 0x07, 0x00}, std::nullopt},
        EncodedCase{"no_sizes", {0x17, 0x06, 0x00, 0x01, 0x0A}, std::nullopt},
        EncodedCase{"unknown_kind", {0x05, 0x06}, std::nullopt}, EncodedCase{"empty", {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A packed header bigger than the bound is refused even when the archive holds it.
TEST(PackedHeaderStreams, RefusesMoreThanTheBoundInAll) {
  // Three times the bound leaves room before the end header, so only the total-size bound can
  // refuse these streams.
  const std::uint64_t before = 3 * arc7z::kMaxHeaderBytes;
  const EndHeaderPlace place{{32 + before, 7}, 0};
  std::string why;
  // Two streams of 32 MiB + 1 byte: each is under the bound, together they pass it.
  const Bytes header{0x17, 0x06, 0x00, 0x02, 0x09, 0xE2, 0x01, 0x00, 0x00, 0xE2, 0x01, 0x00, 0x00};
  // 0xE2 announces three more bytes, and its low bits 0x02 are the top, giving 0x02000001, that is
  // 32 MiB + 1 per stream.
  EXPECT_EQ(arc7z::PackedHeaderStreams(header, place, why), std::nullopt);
  const Bytes single{0x17, 0x06, 0x00, 0x01, 0x09, 0xE2, 0x01, 0x00, 0x00};
  // A single such stream at pack position 0 stays under the bound and starts right after the start
  // header.
  EXPECT_EQ(arc7z::PackedHeaderStreams(single, place, why), (std::vector<ArchiveSpan>{{32, (32u << 20) + 1}}));
}

}  // namespace
