/*
 * Checks a stream of fixed length in which only some byte ranges are known: reads are served from
 * the added pieces, stop at each piece's end or at the length, give zeros where nothing is known
 * and remember that this happened, while seeks are checked for a negative result and an unknown
 * origin.
 */
#include "sdk/archive/sparse_archive_stream.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/com/com_ptr.h"

namespace {

using arc7z::CSparseArchiveStream;
using arc7z::STREAM_SEEK_CUR;
using arc7z::STREAM_SEEK_END;
using arc7z::STREAM_SEEK_SET;

class SparseArchiveStreamTest : public testing::Test {
 protected:
  // 100 bytes of which 10-14 ("hello") and 20-22 ("abc") are known.
  void SetUp() override {
    stream->AddPiece(10, {'h', 'e', 'l', 'l', 'o'});
    stream->AddPiece(20, {'a', 'b', 'c'});
  }

  // Reads up to `size` bytes at `offset` in one call.
  std::string readAt(std::int64_t offset, std::uint32_t size) {
    EXPECT_EQ(stream->Seek(offset, STREAM_SEEK_SET, nullptr), S_OK);
    // Filling with '?' and trimming to the count read keeps unread bytes out of the result.
    std::string bytes(size, '?');
    std::uint32_t processed = 0;
    EXPECT_EQ(stream->Read(bytes.data(), size, &processed), S_OK);
    bytes.resize(processed);
    return bytes;
  }

  platform::ComPtr<CSparseArchiveStream> stream =
      platform::ComPtr<CSparseArchiveStream>::Adopt(new CSparseArchiveStream(100));
};

TEST_F(SparseArchiveStreamTest, ServesThePiecesAndStopsAtTheirEnds) {
  EXPECT_EQ(readAt(10, 5), "hello");
  EXPECT_EQ(readAt(12, 50), "llo");  // a read stops at the piece's end
  EXPECT_EQ(readAt(21, 2), "bc");
  EXPECT_FALSE(stream->ReadOutsidePieces());
}

TEST_F(SparseArchiveStreamTest, AReadOutsideThePiecesGivesZerosUpToTheNextPieceAndIsRemembered) {
  // Bytes 15 to 19 lie between the pieces: five zeros, ending where the piece at 20 begins.
  EXPECT_EQ(readAt(15, 50), std::string(5, '\0'));
  EXPECT_TRUE(stream->ReadOutsidePieces());
}

TEST_F(SparseArchiveStreamTest, ReadsStopAtTheLengthAndSeeksAreChecked) {
  // Only bytes 98 and 99 remain before the length of 100.
  EXPECT_EQ(readAt(98, 10), std::string(2, '\0'));
  EXPECT_EQ(readAt(100, 10), "");
  std::uint64_t position = 0;
  EXPECT_EQ(stream->Seek(-3, STREAM_SEEK_END, &position), S_OK);
  EXPECT_EQ(position, 97u);
  // From 97, moving back 98 would reach -1.
  EXPECT_EQ(stream->Seek(-98, STREAM_SEEK_CUR, &position), arc7z::HRESULT_NEGATIVE_SEEK);
  EXPECT_EQ(stream->Seek(std::numeric_limits<std::int64_t>::min(), STREAM_SEEK_SET, &position),
            arc7z::HRESULT_NEGATIVE_SEEK);
  // Origin 3 is none of set, current or end.
  EXPECT_EQ(stream->Seek(0, 3, &position), E_INVALIDARG);
  std::uint64_t size = 0;
  EXPECT_EQ(stream->GetSize(&size), S_OK);
  EXPECT_EQ(size, 100u);
}

}  // namespace
