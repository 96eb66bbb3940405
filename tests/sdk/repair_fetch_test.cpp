#include "sdk/repair_fetch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/kernel/debug_output.h"
#include "qeld_config.h"
#include "sdk/archive/arc7z_library.h"
#include "sdk/archive/arc_extractor.h"
#include "tests/support/file_route.h"
#include "tests/support/http_test_server.h"
#include "tests/support/nginx_server.h"
#include "tests/support/random_bytes.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/seven_zip.h"
#include "tests/support/test_certificates.h"

namespace {

namespace fs = std::filesystem;
using testing_support::FileFault;
using testing_support::FileRouteOptions;
using testing_support::HttpTestServer;
using testing_support::ReadFile;
using testing_support::ScratchDir;

// The authority the nginx server's certificate comes from, trusted through SSL_CERT_FILE; set
// once, before any thread of the test process runs.
class Authority : public testing::Environment {
 public:
  void SetUp() override {
    authority = std::make_unique<testing_support::TestCertificateAuthority>(folder / "ca");
    setenv("SSL_CERT_FILE", authority->caFile().c_str(), 1);
  }
  ScratchDir folder;
  std::unique_ptr<testing_support::TestCertificateAuthority> authority;
};
Authority* const trusted = static_cast<Authority*>(testing::AddGlobalTestEnvironment(new Authority));

using testing_support::RandomBytes;

// Twelve random files of different sizes (they do not pack: each block is about its file's
// size), a text file, an empty file and a link, in nested folders.
void WriteGame(const ScratchDir& scratch) {
  for (unsigned i = 0; i < 12; ++i)
    scratch.write("files/data/part" + std::to_string(i) + ".bin", RandomBytes(60000 + 5000 * i, i + 1));
  std::string numbers;
  for (int i = 1; i <= 20000; ++i) numbers += std::to_string(i) + "\n";
  scratch.write("files/levels/numbers.txt", numbers);
  scratch.write("files/empty.cfg", "");
  fs::create_symlink("data/part3.bin", scratch / "files/start");
}

// The package, one file a block unless options say otherwise.
fs::path PackGame(const ScratchDir& scratch, const std::string& options = "-t7z -mx=1 -ms=1f") {
  WriteGame(scratch);
  const fs::path archive = scratch / "www/package.7z";
  EXPECT_TRUE(testing_support::Pack7z(scratch / "files", archive, options));
  return archive;
}

std::optional<HobraSdk::RepairFetchResult> Fetch(
    const std::string& url, const std::vector<std::string>& paths, const fs::path& sparse,
    std::vector<std::pair<std::uint64_t, std::uint64_t>>* progress = nullptr) {
  return HobraSdk::fetchRepairBlocks(platform::FromUtf8(QELD_7Z_LIBRARY), url, paths, sparse,
                                     [progress](std::uint64_t done, std::uint64_t total) {
                                       if (progress) progress->emplace_back(done, total);
                                     });
}

// Extracts `paths` of the archive into `output`; the failure's text, or "" on success.
std::string ExtractSome(const fs::path& archive, const fs::path& output, const std::vector<std::string>& paths) {
  try {
    const arc7z::Arc7zLibrary library(platform::FromUtf8(QELD_7Z_LIBRARY));
    const arc7z::ArcExtractor extractor(library, arc7z::kFormat7z);
    extractor.extract(platform::FromUtf8(archive.string()), platform::FromUtf8(output.string()), paths);
    return "";
  } catch (const std::exception& error) {
    return error.what();
  }
}

// The [first, last] of a "bytes=first-last" header.
std::pair<std::uint64_t, std::uint64_t> RangeOf(const std::string& header) {
  const std::size_t dash = header.find('-');
  return {std::stoull(header.substr(6, dash - 6)), std::stoull(header.substr(dash + 1))};
}

struct ServerCase {
  const char* name;
  bool nginx;  // else the cpp-httplib test server
};
void PrintTo(const ServerCase& server, std::ostream* out) { *out << server.name; }

class RepairFetchTest : public testing::TestWithParam<ServerCase> {};

// A repair of a file, a link and an empty file of a package of 14 blocks fetches the headers and
// the two blocks they lie in, far less than the package, into a sparse file of its length; from
// it, the damaged files are extracted as packed.
TEST_P(RepairFetchTest, FetchesOnlyTheBlocksOfTheFilesAndTheyExtractFromIt) {
  ScratchDir scratch;
  const fs::path archive = PackGame(scratch);
  const std::uint64_t archiveBytes = fs::file_size(archive);
  std::unique_ptr<testing_support::NginxServer> nginx;
  HttpTestServer server;
  std::string url;
  if (GetParam().nginx) {
    nginx = std::make_unique<testing_support::NginxServer>(
        scratch / "nginx", testing_support::NginxOptions{scratch / "www", trusted->authority->issue("cdn"), ""});
    url = nginx->url("/package.7z");
  } else {
    testing_support::serveFile(server, "/package.7z", archive);
    server.start();
    url = server.url("/package.7z");
  }
  ASSERT_EQ(ExtractSome(archive, scratch / "game", {}), "");  // makes the folder only
  ASSERT_EQ(ExtractSome(archive, scratch / "game", {"data/part5.bin", "levels/numbers.txt", "empty.cfg"}), "");
  fs::resize_file(scratch / "game/data/part5.bin", 100);
  const std::vector<std::string> paths = {"data/part7.bin", "data/part5.bin", "start", "empty.cfg"};
  const fs::path sparse = scratch / "repair.7z";

  platform::DebugCapture capture;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
  const std::optional<HobraSdk::RepairFetchResult> result = Fetch(url, paths, sparse, &progress);

  ASSERT_TRUE(result) << testing::PrintToString(capture.lines());
  EXPECT_EQ(result->archiveBytes, archiveBytes);
  EXPECT_LT(result->fetchedBytes * 5, archiveBytes);
  EXPECT_GT(result->fetchedBytes, 60000u + 5000 * 5 + 60000 + 5000 * 7);  // both files' blocks arrived
  EXPECT_EQ(capture.lines(), std::vector<std::string>{"按块修复：3 块，" + std::to_string(result->fetchedBytes) +
                                                      " / " + std::to_string(archiveBytes) + " 字节"});
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), std::make_pair(result->fetchedBytes, result->fetchedBytes));
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(fs::file_size(sparse), archiveBytes);
  struct stat info {};
  ASSERT_EQ(stat(sparse.c_str(), &info), 0);
  EXPECT_LT(static_cast<std::uint64_t>(info.st_blocks) * 512, archiveBytes / 2) << "the file is not sparse";
  if (!GetParam().nginx) {
    std::uint64_t asked = 0;
    for (const auto& request : server.requests()) {
      const auto [first, last] = RangeOf(request.header("Range"));
      asked += last - first + 1;
    }
    EXPECT_EQ(asked, result->fetchedBytes);
  } else {
    for (const std::string& line : nginx->accessLog()) EXPECT_NE(line.find("range=bytes="), std::string::npos) << line;
  }

  EXPECT_EQ(ExtractSome(sparse, scratch / "game", paths), "");
  for (const char* path : {"data/part7.bin", "data/part5.bin", "empty.cfg"})
    EXPECT_EQ(ReadFile(scratch / "game" / path), ReadFile(scratch / "files" / path)) << path;
  EXPECT_EQ(fs::read_symlink(scratch / "game/start"), "data/part3.bin");
}

INSTANTIATE_TEST_SUITE_P(Servers, RepairFetchTest,
                         testing::Values(ServerCase{"HttpTestServer", false}, ServerCase{"NginxOverHttps", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FallbackCase {
  const char* name;
  const char* packOptions;
  FileRouteOptions::RangeReply ranges;
  bool breakBlocks;  // every request after the header's three breaks off after 1000 bytes
  std::vector<std::string> paths;
  const char* why;  // the start of the debug line's reason
};
void PrintTo(const FallbackCase& fallback, std::ostream* out) { *out << fallback.name; }

class RepairFallbackTest : public testing::TestWithParam<FallbackCase> {};

// When fetching by blocks would not save much or cannot be done, nothing is left to extract from
// and one debug line says why: the caller downloads the whole package.
TEST_P(RepairFallbackTest, GivesNothingAndSaysWhy) {
  const FallbackCase& c = GetParam();
  ScratchDir scratch;
  const fs::path archive = PackGame(scratch, c.packOptions);
  HttpTestServer server;
  FileRouteOptions route;
  route.ranges = c.ranges;
  // The header takes three requests (start header, end header, its packed stream): the fourth is
  // the block's.
  if (c.breakBlocks)
    for (std::size_t request = 3; request < 3 + 20; ++request) route.faults[request] = FileFault::dropAfter(1000);
  testing_support::serveFile(server, "/package.7z", archive, route);
  server.start();
  const fs::path sparse = scratch / "repair.7z";

  platform::DebugCapture capture;
  EXPECT_EQ(Fetch(server.url("/package.7z"), c.paths, sparse), std::nullopt);

  const auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
  EXPECT_TRUE(lines[0].starts_with(std::string("无法按块修复：") + c.why)) << lines[0];
  EXPECT_FALSE(fs::exists(sparse));
  if (c.breakBlocks) {
    EXPECT_EQ(server.requests().size(), 3u + 3u) << "the block is asked three times in all";
  }
}

std::vector<std::string> AllParts() {
  std::vector<std::string> paths;
  for (int i = 0; i < 12; ++i) paths.push_back("data/part" + std::to_string(i) + ".bin");
  return paths;
}

constexpr auto kHonoured = FileRouteOptions::RangeReply::Honoured;

INSTANTIATE_TEST_SUITE_P(
    Cases, RepairFallbackTest,
    testing::Values(
        FallbackCase{"one_block", "-t7z -mx=1 -ms=on", kHonoured, false, {"data/part5.bin"}, "压缩包只有 1 个块"},
        FallbackCase{"no_ranges",
                     "-t7z -mx=1 -ms=1f",
                     FileRouteOptions::RangeReply::WholeFile,
                     false,
                     {"data/part5.bin"},
                     "服务器未按范围应答 0-31"},
        FallbackCase{
            "breaks_off_mid_range", "-t7z -mx=1 -ms=1f", kHonoured, true, {"data/part5.bin"}, "transfer closed"},
        FallbackCase{"path_not_in_the_archive",
                     "-t7z -mx=1 -ms=1f",
                     kHonoured,
                     false,
                     {"data/part5.bin", "data/gone.bin"},
                     "压缩包中没有 data/gone.bin"},
        FallbackCase{"most_of_the_package", "-t7z -mx=1 -ms=1f", kHonoured, false, AllParts(),
                     "所需的块占压缩包的大半"}),
    [](const auto& info) { return std::string(info.param.name); });

// A range that breaks off, of the header or of a block, is asked again for what it still lacks,
// and the repair goes on.
TEST(RepairFetch, AsksAgainForTheRestOfARangeThatBrokeOff) {
  const struct {
    const char* name;
    std::size_t request;  // 1: the end header; 3: the block
    std::uint64_t bytesBefore;
  } cases[] = {{"end header", 1, 10}, {"block", 3, 20000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir scratch;
    const fs::path archive = PackGame(scratch);
    HttpTestServer server;
    testing_support::serveFile(server, "/package.7z", archive,
                               {.faults = {{c.request, FileFault::dropAfter(c.bytesBefore)}}});
    server.start();
    const fs::path sparse = scratch / "repair.7z";

    const std::optional<HobraSdk::RepairFetchResult> result =
        Fetch(server.url("/package.7z"), {"data/part9.bin"}, sparse);

    ASSERT_TRUE(result);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 5u);
    const auto [brokenFirst, brokenLast] = RangeOf(requests[c.request].header("Range"));
    const auto [againFirst, againLast] = RangeOf(requests[c.request + 1].header("Range"));
    EXPECT_GT(againFirst, brokenFirst);
    EXPECT_LE(againFirst, brokenFirst + c.bytesBefore);
    EXPECT_EQ(againLast, brokenLast);
    ASSERT_EQ(ExtractSome(sparse, scratch / "game", {"data/part9.bin"}), "");
    EXPECT_EQ(ReadFile(scratch / "game/data/part9.bin"), ReadFile(scratch / "files/data/part9.bin"));
  }
}

// A link standing at the repair file's name is not written through: its target stays whole and the
// repair gives nothing (the caller then downloads the whole package).
TEST(RepairFetch, NeverWritesThroughALinkAtItsFileName) {
  ScratchDir scratch;
  const fs::path archive = PackGame(scratch);
  HttpTestServer server;
  testing_support::serveFile(server, "/package.7z", archive);
  server.start();
  const fs::path victim = scratch.write("victim", "someone's file");
  const fs::path sparse = scratch / "qeld.repair";
  fs::create_symlink(victim, sparse);

  EXPECT_EQ(Fetch(server.url("/package.7z"), {"data/part9.bin"}, sparse), std::nullopt);
  EXPECT_EQ(ReadFile(victim), "someone's file");
  EXPECT_TRUE(fs::is_symlink(sparse));
}

}  // namespace
