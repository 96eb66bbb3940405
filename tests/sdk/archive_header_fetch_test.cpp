#include "sdk/archive_header_fetch.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/codepage/codepage.h"
#include "platform/kernel/debug_output.h"
#include "qeld_config.h"
#include "tests/support/file_route.h"
#include "tests/support/http_test_server.h"
#include "tests/support/random_bytes.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/seven_zip.h"

namespace {

namespace fs = std::filesystem;
using testing_support::FileRouteOptions;
using testing_support::HttpTestServer;
using testing_support::ScratchDir;

using testing_support::RandomBytes;

// A package's files: several of each kind the header lists (random and text data, an empty file,
// a folder, an empty folder). Returns the sum of the files' sizes.
std::uint64_t WriteFiles(const ScratchDir& scratch) {
  std::string numbers;
  for (int i = 1; i <= 40000; ++i) numbers += std::to_string(i) + "\n";
  scratch.write("files/game.bin", RandomBytes(700 * 1024, 1));
  scratch.write("files/data/levels.txt", numbers);
  scratch.write("files/data/more/music.ogg", RandomBytes(1500 * 1024, 2));
  scratch.write("files/data/empty.cfg", "");
  fs::create_directories(scratch / "files" / "saves");
  std::uint64_t sum = 0;
  for (const auto& entry : fs::recursive_directory_iterator(scratch / "files"))
    if (entry.is_regular_file()) sum += entry.file_size();
  return sum;
}

std::optional<std::uint64_t> UnpackedSize(const std::string& url, const fs::path& archive,
                                          const std::string& unpackFolder = "") {
  return HobraSdk::unpackedSizeByRange(platform::FromUtf8(QELD_7Z_LIBRARY), url,
                                       static_cast<std::int64_t>(fs::file_size(archive)), unpackFolder);
}

struct PackCase {
  const char* name;
  const char* options;
  std::size_t requests;  // the start header, the end header, and the packed header when there is one
};
void PrintTo(const PackCase& pack, std::ostream* out) { *out << pack.name; }

class HeaderSizeTest : public testing::TestWithParam<PackCase> {};

// Whatever way 7z writes the header (packed, plain, one block per file, small solid blocks), the
// size read by range is the files' total, and only ranges are asked for: never the archive.
TEST_P(HeaderSizeTest, IsTheSumOfTheFilesAndOnlyRangesAreAsked) {
  ScratchDir scratch;
  const std::uint64_t total = WriteFiles(scratch);
  const fs::path archive = scratch / "served" / "package.7z";
  ASSERT_TRUE(testing_support::Pack7z(scratch / "files", archive, GetParam().options));
  HttpTestServer server;
  testing_support::serveFile(server, "/package.7z", archive);
  server.start();

  platform::DebugCapture capture;
  EXPECT_EQ(UnpackedSize(server.url("/package.7z"), archive), total) << testing::PrintToString(capture.lines());
  const auto requests = server.requests();
  EXPECT_EQ(requests.size(), GetParam().requests);
  for (const auto& request : requests) EXPECT_FALSE(request.header("Range").empty()) << "a request without a range";
}

INSTANTIATE_TEST_SUITE_P(Archives, HeaderSizeTest,
                         testing::Values(PackCase{"packed_header", "-t7z", 3},
                                         PackCase{"plain_header", "-t7z -mhc=off", 2},
                                         PackCase{"not_solid", "-t7z -ms=off", 3},
                                         PackCase{"small_solid_blocks", "-t7z -ms=1m -mx=1", 3},
                                         PackCase{"stored", "-t7z -mx=0", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Over an older install the header gives what unpacking adds: files of the same path count only
// what they grow by, and the player's own files nothing.
TEST(HeaderSize, CountsOnlyWhatUnpackingAddsOverAnOlderInstall) {
  ScratchDir scratch;
  const std::uint64_t total = WriteFiles(scratch);
  const fs::path archive = scratch / "package.7z";
  ASSERT_TRUE(testing_support::Pack7z(scratch / "files", archive, "-t7z"));
  const std::uint64_t music = fs::file_size(scratch / "files/data/more/music.ogg");
  scratch.write("install/data/more/music.ogg", std::string(1000, 'o'));  // grows by music - 1000
  scratch.write("install/mine.txt", std::string(5000, 'm'));
  HttpTestServer server;
  testing_support::serveFile(server, "/package.7z", archive);
  server.start();

  EXPECT_EQ(UnpackedSize(server.url("/package.7z"), archive, (scratch / "install").string()), total - 1000);
  EXPECT_GT(music, 1000u);
}

// The archive is reached through a redirect, as a download portal sends it.
TEST(HeaderSize, FollowsRedirects) {
  ScratchDir scratch;
  const std::uint64_t total = WriteFiles(scratch);
  const fs::path archive = scratch / "package.7z";
  ASSERT_TRUE(testing_support::Pack7z(scratch / "files", archive, "-t7z"));
  HttpTestServer server;
  testing_support::serveFile(server, "/package.7z", archive);
  server.Get("/portal",
             [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/package.7z"); });
  server.start();
  EXPECT_EQ(UnpackedSize(server.url("/portal"), archive), total);
}

// A file past 4 GiB (zeros, from a sparse file, which 7z packs into about 1 MB): its size is read
// in 64 bits from the header's numbers.
TEST(HeaderSize, CountsAFilePastFourGib) {
  ScratchDir scratch;
  constexpr std::uintmax_t kSize = 4'400'000'000;
  scratch.write("files/small.txt", "hi\n");
  std::ofstream(scratch / "files" / "zeros.bin").close();
  fs::resize_file(scratch / "files" / "zeros.bin", kSize);  // sparse: nothing large is written
  const fs::path archive = scratch / "package.7z";
  ASSERT_TRUE(testing_support::Pack7z(scratch / "files", archive, "-t7z -m0=LZMA2 -mx1 -mmt=2"));
  fs::remove_all(scratch / "files");
  HttpTestServer server;
  testing_support::serveFile(server, "/package.7z", archive);
  server.start();
  EXPECT_EQ(UnpackedSize(server.url("/package.7z"), archive), kSize + 3);
}

struct UnknownCase {
  const char* name;
  FileRouteOptions::RangeReply ranges;
  // Changes the packed archive's bytes before it is served.
  void (*damage)(std::string& bytes);
  const char* why;  // the start of the debug line's reason
};
void PrintTo(const UnknownCase& unknown, std::ostream* out) { *out << unknown.name; }

void Intact(std::string&) {}
void FlipStartHeaderCrc(std::string& bytes) { bytes[8] = static_cast<char>(bytes[8] ^ 0x01); }
void FlipEndHeaderByte(std::string& bytes) {
  bytes[bytes.size() - 3] = static_cast<char>(bytes[bytes.size() - 3] ^ 0x40);
}
// Points the start header (with a matching CRC) at an end header past the archive's end.
void EndHeaderPastTheEnd(std::string& bytes) {
  bytes[12] = static_cast<char>(bytes[12] + 64);
  const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(bytes.data() + 12), 20);
  for (int i = 0; i < 4; ++i) bytes[8 + i] = static_cast<char>(crc >> (8 * i));
}
void NotSevenZip(std::string& bytes) { bytes = RandomBytes(bytes.size(), 9); }

class UnknownSizeTest : public testing::TestWithParam<UnknownCase> {};

// A server that does not answer ranges exactly, or an archive whose header is not sound, gives
// no size and one debug line saying why; nothing is guessed.
TEST_P(UnknownSizeTest, GivesNoSizeAndSaysWhy) {
  ScratchDir scratch;
  WriteFiles(scratch);
  const fs::path packed = scratch / "package.7z";
  ASSERT_TRUE(testing_support::Pack7z(scratch / "files", packed, "-t7z"));
  std::string bytes = testing_support::ReadFile(packed);
  GetParam().damage(bytes);
  const fs::path archive = scratch.write("served/package.7z", bytes);
  HttpTestServer server;
  FileRouteOptions options;
  options.ranges = GetParam().ranges;
  testing_support::serveFile(server, "/package.7z", archive, options);
  server.start();

  platform::DebugCapture capture;
  EXPECT_EQ(UnpackedSize(server.url("/package.7z"), archive), std::nullopt);
  const auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
  EXPECT_TRUE(lines[0].starts_with(std::string("无法读取压缩包头：") + GetParam().why)) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnknownSizeTest,
    testing::Values(
        UnknownCase{"whole_file_for_a_range", FileRouteOptions::RangeReply::WholeFile, Intact,
                    "服务器未按范围应答 0-31"},
        UnknownCase{"ranges_refused", FileRouteOptions::RangeReply::Refused, Intact, "服务器未按范围应答 0-31"},
        UnknownCase{"range_from_the_start", FileRouteOptions::RangeReply::FromStart, Intact, "服务器未按范围应答 0-31"},
        UnknownCase{"damaged_start_header", FileRouteOptions::RangeReply::Honoured, FlipStartHeaderCrc, "开头校验错误"},
        UnknownCase{"end_header_outside", FileRouteOptions::RangeReply::Honoured, EndHeaderPastTheEnd, "头位置无效"},
        UnknownCase{"damaged_end_header", FileRouteOptions::RangeReply::Honoured, FlipEndHeaderByte, "头校验错误"},
        UnknownCase{"not_seven_zip", FileRouteOptions::RangeReply::Honoured, NotSevenZip, "不是7z压缩包"}),
    [](const auto& info) { return std::string(info.param.name); });

// A server that cannot be reached, and an archive too short to hold a start header.
TEST(HeaderSize, UnreachableOrTooShortIsUnknown) {
  ScratchDir scratch;
  const fs::path tiny = scratch.write("tiny.7z", "7z");
  EXPECT_EQ(UnpackedSize(testing_support::closedLoopbackUrl("/package.7z"), tiny), std::nullopt);
  HttpTestServer server;
  testing_support::serveFile(server, "/tiny.7z", tiny);
  server.start();
  platform::DebugCapture capture;
  EXPECT_EQ(UnpackedSize(server.url("/tiny.7z"), tiny), std::nullopt);
  EXPECT_TRUE(capture.contains("无法读取压缩包头：开头长度 2")) << testing::PrintToString(capture.lines());
}

}  // namespace

namespace {

// Answers that name another length than the package was probed at are pieces of another file
// (the package was replaced meanwhile): no size is read from them.
TEST(HeaderSize, AnswersForAnotherLengthAreRefused) {
  ScratchDir scratch;
  WriteFiles(scratch);
  const fs::path archive = scratch / "package.7z";
  ASSERT_TRUE(testing_support::Pack7z(scratch / "files", archive, "-t7z"));
  HttpTestServer server;
  testing_support::serveFile(server, "/package.7z", archive);
  server.start();
  const std::uint64_t length = fs::file_size(archive);

  platform::DebugCapture capture;
  EXPECT_EQ(HobraSdk::unpackedSizeByRange(platform::FromUtf8(QELD_7Z_LIBRARY), server.url("/package.7z"),
                                          static_cast<std::int64_t>(length + 1), ""),
            std::nullopt);
  EXPECT_TRUE(
      capture.contains("无法读取压缩包头：服务器未按范围应答 0-31（HTTP 206）：文件长度 " + std::to_string(length)))
      << testing::PrintToString(capture.lines());
}

}  // namespace
