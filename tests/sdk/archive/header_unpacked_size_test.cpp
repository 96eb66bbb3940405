#include "sdk/archive/header_unpacked_size.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>

#include "platform/codepage/codepage.h"
#include "qeld_config.h"
#include "sdk/archive/archive_header.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/seven_zip.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDir;

std::vector<std::uint8_t> Slice(const std::string& bytes, std::uint64_t offset, std::uint64_t size) {
  return {bytes.begin() + static_cast<std::ptrdiff_t>(offset),
          bytes.begin() + static_cast<std::ptrdiff_t>(offset + size)};
}

class HeaderUnpackedSizeTest : public testing::Test {
 protected:
  // Packs three files (one of them past what one LZMA2 chunk holds) into a 7z archive with a
  // packed header, and finds its header pieces as the range reader does.
  void SetUp() override {
    scratch.write("files/a.txt", std::string(300000, 'a'));
    scratch.write("files/b/c.txt", "see");
    scratch.write("files/b/empty", "");
    ASSERT_TRUE(testing_support::Pack7z(scratch / "files", scratch / "package.7z", "-t7z"));
    archive = testing_support::ReadFile(scratch / "package.7z");
    std::string why;
    const auto start = Slice(archive, 0, arc7z::kStartHeaderBytes);
    const auto place = arc7z::ReadStartHeader(start, archive.size(), why);
    ASSERT_TRUE(place) << why;
    const auto end = Slice(archive, place->span.offset, place->span.size);
    const auto streams = arc7z::PackedHeaderStreams(end, *place, why);
    ASSERT_TRUE(streams && streams->size() == 1u) << why;
    startPiece = {0, start};
    endPiece = {place->span.offset, end};
    packedPiece = {(*streams)[0].offset, Slice(archive, (*streams)[0].offset, (*streams)[0].size)};
  }

  ScratchDir scratch;
  std::string archive;
  arc7z::ArchivePiece startPiece, endPiece, packedPiece;
  arc7z::Arc7zLibrary library{platform::FromUtf8(QELD_7Z_LIBRARY)};
};

TEST_F(HeaderUnpackedSizeTest, TheHeaderPiecesGiveTheFilesTotal) {
  std::string why;
  EXPECT_EQ(arc7z::UnpackedSizeFromPieces(library, archive.size(), {startPiece, endPiece, packedPiece}, {}, why),
            300003u)
      << why;
}

// Without the packed header's bytes the library reads zeros where it expects them: that is seen,
// and no size is given even if the library made something of the zeros.
TEST_F(HeaderUnpackedSizeTest, AReadOutsideThePiecesGivesNoSize) {
  std::string why;
  EXPECT_EQ(arc7z::UnpackedSizeFromPieces(library, archive.size(), {startPiece, endPiece}, {}, why), std::nullopt);
  EXPECT_EQ(why, "头之外还需要读取数据");
}

TEST_F(HeaderUnpackedSizeTest, ANonSevenZipArchiveGivesNoSize) {
  std::string why;
  EXPECT_EQ(arc7z::UnpackedSizeFromPieces(library, 4096, {{0, std::vector<std::uint8_t>(32, 'x')}}, {}, why),
            std::nullopt);
  EXPECT_FALSE(why.empty());
}

}  // namespace
