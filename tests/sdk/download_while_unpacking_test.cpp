// The package unpacks while it downloads: the downloader and the extraction wired as the launcher
// wires them (header read by range before the body, an extraction reading the growing cache file,
// the plain extraction after the download when the server answers no ranges), against real
// servers on loopback and archives made by 7z.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/kernel/debug_output.h"
#include "qeld_config.h"
#include "sdk/arc7z_tool.h"
#include "sdk/archive/arriving_archive_stream.h"
#include "sdk/archive/arriving_file.h"
#include "sdk/archive_header_fetch.h"
#include "sdk/download_tool.h"
#include "tests/support/file_route.h"
#include "tests/support/http_test_server.h"
#include "tests/support/nginx_server.h"
#include "tests/support/random_bytes.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/seven_zip.h"
#include "tests/support/test_certificates.h"
#include "tests/support/waitable_log.h"

namespace {

namespace fs = std::filesystem;
using testing_support::FileFault;
using testing_support::FileRouteOptions;
using testing_support::HttpTestServer;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WaitableLog;

std::wstring Wide(const fs::path& path) { return platform::FromUtf8(path.string()); }

constexpr char kStreamedStart[] = "开始边下载边解压：";
constexpr char kStreamedRestart[] = "下载从头开始，解压随之重来：";
constexpr char kFallback[] = "边下载边解压未成功，从完整的文件重新解压：";

// A game of about 3 MiB: random parts that do not pack (each small solid block is about its own
// bytes of the archive), a text file, an empty file and a link. `seed` changes the parts' bytes,
// `grow` their sizes.
void WriteGame(const fs::path& root, unsigned seed, int grow = 0) {
  fs::create_directories(root / "data");
  for (int i = 0; i < 8; ++i) {
    const auto size = static_cast<std::size_t>(300000 + 20000 * i + grow);
    std::ofstream(root / "data" / ("part" + std::to_string(i) + ".bin"), std::ios::binary)
        << testing_support::RandomBytes(size, seed * 16 + static_cast<unsigned>(i));
  }
  std::string numbers;
  for (int i = 1; i <= 20000; ++i) numbers += std::to_string(i) + "\n";
  fs::create_directories(root / "levels");
  std::ofstream(root / "levels" / "numbers.txt") << numbers;
  std::ofstream(root / "empty.cfg").close();
  fs::create_symlink("data/part0.bin", root / "start.bin");
}

// A package: the archive 7z made of a game, and the tree `7z x` unpacks from it.
struct Package {
  fs::path archive;
  fs::path tree;
};

// Small solid blocks: the first files come out of the first block, long before the last arrives.
constexpr char kInBlocks[] = "-t7z -ms=256k -mx=1";

Package MakePackage(const fs::path& folder, unsigned seed, const std::string& options = kInBlocks, int grow = 0) {
  WriteGame(folder / "game", seed, grow);
  const Package package{folder / "package.7z", folder / "reference"};
  EXPECT_TRUE(testing_support::Pack7z(folder / "game", package.archive, options));
  const std::string command =
      "LC_ALL=C.UTF-8 7z x -bso0 -bsp0 '-o" + package.tree.string() + "' '" + package.archive.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return package;
}

// Every entry below root by its path: a folder, a link and its target, a file and its bytes' hash.
std::map<std::string, std::string> TreeOf(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string& what = tree[entry.path().lexically_relative(root).string()];
    if (entry.is_symlink())
      what = "link to " + fs::read_symlink(entry.path()).string();
    else if (entry.is_directory())
      what = "folder";
    else
      what = "file of " + std::to_string(entry.file_size()) + " bytes, hash " +
             std::to_string(std::hash<std::string>{}(ReadFile(entry.path())));
  }
  return tree;
}

// Whether some file of the reference tree with bytes in it is already whole in `output`.
bool AFileIsWhole(const fs::path& reference, const fs::path& output) {
  for (const auto& entry : fs::recursive_directory_iterator(reference)) {
    if (entry.is_symlink() || !entry.is_regular_file() || entry.file_size() == 0) continue;
    const fs::path written = output / entry.path().lexically_relative(reference);
    std::error_code error;
    if (fs::file_size(written, error) == entry.file_size() && !error && ReadFile(written) == ReadFile(entry.path()))
      return true;
  }
  return false;
}

// Every answer of a route stops as `fault` says once it has sent that many bytes: the header's
// pieces are shorter, so only the body is cut.
FileRouteOptions EveryAnswer(FileFault fault, FileRouteOptions options = {}) {
  for (std::size_t request = 0; request < 16; ++request) options.faults[request] = fault;
  return options;
}

// What the download and the extractions told, in order: "start N" (the file held N bytes as an
// attempt began), "done", "file NAME", "success", "failure MESSAGE". Shared with the workers, which
// may outlive a failed test.
struct Record {
  WaitableLog<std::string> events;
  // Each answer of beforeBody: the arrival it handed the download, none when it unpacks afterwards.
  WaitableLog<std::shared_ptr<arc7z::ArrivingFile>> plans;

  std::size_t count(const std::string& event) const {
    const auto seen = events.values();
    return static_cast<std::size_t>(std::count(seen.begin(), seen.end(), event));
  }
  std::vector<std::string> outcomes() const {
    std::vector<std::string> found;
    for (const auto& event : events.values())
      if (event == "success" || event.starts_with("failure")) found.push_back(event);
    return found;
  }
  // Where an event first is; the log's length when it is not there.
  std::size_t indexOf(const std::string& prefix) const {
    const auto seen = events.values();
    return static_cast<std::size_t>(
        std::find_if(seen.begin(), seen.end(), [&](const std::string& event) { return event.starts_with(prefix); }) -
        seen.begin());
  }
  bool waitForOutcome() const {
    return events.waitUntil([](const std::vector<std::string>& seen) {
      return std::any_of(seen.begin(), seen.end(),
                         [](const std::string& event) { return event == "success" || event.starts_with("failure"); });
    });
  }
};

// A download into `cache` that unpacks into `output`, wired as the launcher wires it. start()
// runs it on the tool's own worker.
class UnpackingDownload {
 public:
  UnpackingDownload(fs::path cache, fs::path output) : cache_(std::move(cache)), output_(std::move(output)) {
    tool.startCallback = [record = record](std::int64_t local, std::int64_t) {
      record->events.add("start " + std::to_string(local));
    };
    tool.options.beforeBody = [record = record, cache = cache_, output = output_, lock = folderLock_](
                                  const std::string& url, std::int64_t archiveBytes) {
      HobraSdk::BodyPlan plan;
      std::optional<HobraSdk::ArchiveHeaderByRange> read =
          HobraSdk::readArchiveHeaderByRange(Wide(QELD_7Z_LIBRARY), url, archiveBytes, output.string());
      if (read) {
        plan.arrival = std::make_shared<arc7z::ArrivingFile>(static_cast<std::uint64_t>(archiveBytes));
        HobraSdk::Arc7zTool unpack = UnpackTool(record, lock);
        unpack.arriving = std::make_shared<const arc7z::ArrivingArchive>(
            arc7z::ArrivingArchive{cache.string(), plan.arrival, std::move(read->header.pieces)});
        unpack.extract(Wide(cache), Wide(output));
      }
      record->plans.add(plan.arrival);
      return plan;
    };
    // Without an arrival the archive is unpacked once it is here.
    tool.doneCallback = [record = record, output = output_, lock = folderLock_](std::string path) {
      record->events.add("done");
      const auto plans = record->plans.values();
      if (plans.empty() || !plans.back()) UnpackTool(record, lock).extract(Wide(path), Wide(output));
    };
  }

  void start(const std::string& url) { tool.start(url, cache_.string()); }

  HobraSdk::DownloadTool tool;  // a test may add to its callbacks before start()
  const std::shared_ptr<Record> record = std::make_shared<Record>();

 private:
  static HobraSdk::Arc7zTool UnpackTool(const std::shared_ptr<Record>& record, std::shared_ptr<std::mutex> lock) {
    HobraSdk::Arc7zTool unpack;
    unpack.dllPath = Wide(QELD_7Z_LIBRARY);
    unpack.folderLock = std::move(lock);
    unpack.fileCallback = [record](std::wstring name) { record->events.add("file " + platform::ToUtf8(name)); };
    unpack.successCallback = [record](std::wstring) { record->events.add("success"); };
    unpack.failureCallback = [record](std::wstring, std::string message) { record->events.add("failure " + message); };
    return unpack;
  }

  fs::path cache_;
  fs::path output_;
  std::shared_ptr<std::mutex> folderLock_ = std::make_shared<std::mutex>();
};

class DownloadWhileUnpackingTest : public testing::Test {
 protected:
  void SetUp() override { fs::create_directories(scratch / "install"); }
  fs::path cache() const { return scratch / "install" / "game.cache"; }
  fs::path output() const { return scratch / "install" / "game"; }
  std::size_t streamedStarts() const { return capture.count(kStreamedStart + cache().string()); }
  std::size_t linesStartingWith(const std::string& prefix) const {
    const auto lines = capture.lines();
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(prefix); }));
  }

  // Serves /package.7z: the first package, each answer broken off after `cut` bytes, until the
  // download resumes (an open range past zero); the second package for that request, its range
  // answered as `resumedRanges` says, and for every later one with ranges honoured.
  void serveSwap(const Package& first, const Package& second, std::uint64_t cut,
                 FileRouteOptions::RangeReply resumedRanges) {
    testing_support::serveFile(server, "/first.7z", first.archive, EveryAnswer(FileFault::dropAfter(cut)));
    FileRouteOptions resumed;
    resumed.ranges = resumedRanges;
    testing_support::serveFile(server, "/resumed.7z", second.archive, resumed);
    testing_support::serveFile(server, "/second.7z", second.archive);
    server.Get("/package.7z", [swapped = std::make_shared<std::atomic<bool>>(false)](const httplib::Request& request,
                                                                                     httplib::Response& response) {
      const std::string range = request.get_header_value("Range");
      if (!*swapped && range.ends_with("-") && range != "bytes=0-") {
        *swapped = true;
        response.set_redirect("/resumed.7z");
        return;
      }
      response.set_redirect(*swapped ? "/second.7z" : "/first.7z");
    });
    server.start();
  }

  platform::DebugCapture capture;
  ScratchDir scratch;
  HttpTestServer server;
};

// The extraction writes whole files while the server still holds the rest of the archive; the
// outcome comes once, after the download, and the folder is what 7z unpacks.
TEST_F(DownloadWhileUnpackingTest, FilesAreWrittenWhileTheRestOfTheArchiveIsStillOnTheServer) {
  const Package package = MakePackage(scratch / "package", 1);
  const std::uint64_t size = fs::file_size(package.archive);
  const std::uint64_t held = size * 3 / 4;
  testing_support::serveFile(server, "/package.7z", package.archive,
                             EveryAnswer(FileFault::pauseAfter(held, testing_support::kPatience)));
  server.start();

  UnpackingDownload download(cache(), output());
  download.start(server.url("/package.7z"));
  ASSERT_TRUE(testing_support::eventually([&] { return AFileIsWhole(package.tree, output()); }))
      << "no file was unpacked while the download waited: " << testing::PrintToString(download.record->events.values());
  EXPECT_EQ(download.record->indexOf("done"), download.record->events.values().size()) << "the download ended early";
  EXPECT_EQ(fs::file_size(cache()), held);
  EXPECT_TRUE(download.record->outcomes().empty());
  server.resumePaused();

  ASSERT_TRUE(download.record->waitForOutcome());
  EXPECT_EQ(download.record->outcomes(), std::vector<std::string>{"success"});
  EXPECT_LT(download.record->indexOf("done"), download.record->indexOf("success"));
  EXPECT_EQ(TreeOf(output()), TreeOf(package.tree));
  EXPECT_EQ(streamedStarts(), 1u);
  EXPECT_EQ(linesStartingWith(kFallback), 0u) << testing::PrintToString(capture.lines());
}

// A launcher killed mid-way left the archive's first half in the cache file and, in the game
// folder, a file cut short, files of garbage and a file where the package has a link. A new
// download resumes from the file's end while the extraction runs, and the folder ends as 7z
// unpacks the package.
TEST_F(DownloadWhileUnpackingTest, AKilledDownloadResumesFromItsFileAndTheFolderIsPutRight) {
  const Package package = MakePackage(scratch / "package", 1);
  const std::string archive = ReadFile(package.archive);
  const std::size_t prefix = archive.size() / 2;
  scratch.write("install/game.cache", archive.substr(0, prefix));
  const std::string part0 = ReadFile(package.tree / "data" / "part0.bin");
  scratch.write("install/game/data/part0.bin", part0.substr(0, part0.size() / 2));
  scratch.write("install/game/data/part5.bin", testing_support::RandomBytes(5000, 99));
  scratch.write("install/game/levels/numbers.txt", "garbage");
  scratch.write("install/game/start.bin", "not a link");
  testing_support::serveFile(server, "/package.7z", package.archive);
  server.start();

  UnpackingDownload download(cache(), output());
  download.start(server.url("/package.7z"));
  ASSERT_TRUE(download.record->waitForOutcome()) << testing::PrintToString(capture.lines());
  EXPECT_EQ(download.record->outcomes(), std::vector<std::string>{"success"});
  EXPECT_EQ(TreeOf(output()), TreeOf(package.tree));
  EXPECT_TRUE(ReadFile(cache()) == archive) << "the cache file is not the archive";
  EXPECT_EQ(streamedStarts(), 1u);
  EXPECT_EQ(download.record->count("start " + std::to_string(prefix)), 1u);
  // Besides the size probe and the header's pieces (closed ranges), one request: the body from
  // the file's end on.
  std::vector<std::string> open;
  std::size_t withoutRange = 0;
  for (const auto& request : server.requests()) {
    const std::string range = request.header("Range");
    if (range.empty())
      ++withoutRange;
    else if (range.ends_with("-"))
      open.push_back(range);
  }
  EXPECT_EQ(withoutRange, 1u);
  EXPECT_EQ(open, std::vector<std::string>{"bytes=" + std::to_string(prefix) + "-"});
}

// Killed after the download, while unpacking: the complete cache file is not fetched again (the
// size probe only), and the archive is unpacked from it as before, over the half-written files.
TEST_F(DownloadWhileUnpackingTest, AKilledUnpackingOfACompleteDownloadUnpacksTheFileAgain) {
  const Package package = MakePackage(scratch / "package", 1);
  fs::copy_file(package.archive, cache());
  scratch.write("install/game/data/part0.bin", "cut short");
  testing_support::serveFile(server, "/package.7z", package.archive);
  server.start();

  UnpackingDownload download(cache(), output());
  download.start(server.url("/package.7z"));
  ASSERT_TRUE(download.record->waitForOutcome()) << testing::PrintToString(capture.lines());
  EXPECT_EQ(download.record->outcomes(), std::vector<std::string>{"success"});
  EXPECT_EQ(TreeOf(output()), TreeOf(package.tree));
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_TRUE(download.record->plans.values().empty());
  EXPECT_EQ(streamedStarts(), 0u);
}

// A server that answers a range with the whole file: no header is read, nothing is unpacked
// while the archive arrives, and the archive is unpacked once it is here, as before.
TEST_F(DownloadWhileUnpackingTest, WithoutRangesThePackageIsUnpackedOnceItIsHere) {
  const Package package = MakePackage(scratch / "package", 1);
  FileRouteOptions wholeFile;
  wholeFile.ranges = FileRouteOptions::RangeReply::WholeFile;
  testing_support::serveFile(server, "/package.7z", package.archive, wholeFile);
  server.start();

  UnpackingDownload download(cache(), output());
  download.start(server.url("/package.7z"));
  ASSERT_TRUE(download.record->waitForOutcome()) << testing::PrintToString(capture.lines());
  EXPECT_EQ(download.record->outcomes(), std::vector<std::string>{"success"});
  EXPECT_EQ(download.record->plans.values(), std::vector<std::shared_ptr<arc7z::ArrivingFile>>{nullptr});
  EXPECT_EQ(linesStartingWith("无法读取压缩包头："), 1u);
  EXPECT_EQ(streamedStarts(), 0u);
  EXPECT_LT(download.record->indexOf("done"), download.record->indexOf("file "));
  EXPECT_EQ(TreeOf(output()), TreeOf(package.tree));
}

// A byte of a block flipped on the server: the extraction fails while the archive arrives, is
// tried again on the complete file after the download, fails there too, and the failure is told
// once, after the download's end.
TEST_F(DownloadWhileUnpackingTest, ADamagedBlockIsToldOnceAfterTheDownloadAndTheSecondTry) {
  const Package package = MakePackage(scratch / "package", 1);
  std::string archive = ReadFile(package.archive);
  archive[archive.size() / 3] = static_cast<char>(archive[archive.size() / 3] ^ 0x55);
  testing_support::serveFile(server, "/package.7z", scratch.write("served/package.7z", archive));
  server.start();

  UnpackingDownload download(cache(), output());
  download.start(server.url("/package.7z"));
  ASSERT_TRUE(download.record->waitForOutcome()) << testing::PrintToString(capture.lines());
  const auto outcomes = download.record->outcomes();
  ASSERT_EQ(outcomes.size(), 1u) << testing::PrintToString(outcomes);
  const bool damageNamed =
      outcomes[0].find("CRC Failed") != std::string::npos || outcomes[0].find("Data Error") != std::string::npos;
  EXPECT_TRUE(outcomes[0].starts_with("failure ") && damageNamed) << outcomes[0];
  EXPECT_LT(download.record->indexOf("done"), download.record->indexOf("failure"));
  EXPECT_EQ(streamedStarts(), 1u);
  EXPECT_EQ(linesStartingWith(kFallback), 1u) << testing::PrintToString(capture.lines());
}

// A real nginx at a modest rate, over HTTP/2 and TLS: a file is whole in the game folder before
// the download ends. Once three quarters are in, the download holds on until one is, so the
// order does not rest on the machine's load; an extraction that waited for the whole archive
// would never end that hold.
TEST_F(DownloadWhileUnpackingTest, FromNginxAtAModestRateAFileIsWholeBeforeTheDownloadEnds) {
  const Package package = MakePackage(scratch / "package", 1);
  fs::create_directories(scratch / "www");
  fs::copy_file(package.archive, scratch / "www" / "package.7z");
  const testing_support::TestCertificateAuthority authority(scratch / "ca");
  const testing_support::ScopedEnv trust("SSL_CERT_FILE", authority.caFile().string());
  testing_support::NginxServer nginx(scratch / "nginx", {scratch / "www", authority.issue("cdn"), "limit_rate 2m;"});

  UnpackingDownload download(cache(), output());
  download.tool.progressCallback = [record = download.record, held = std::make_shared<bool>(false), tree = package.tree,
                                    output = output()](double percent, double, double, double) {
    if (percent < 75 || std::exchange(*held, true)) return;
    // Half the test's patience: a hold that runs out is told before the test stops waiting.
    const bool whole =
        testing_support::eventually([&] { return AFileIsWhole(tree, output); }, testing_support::kPatience / 2);
    record->events.add(whole ? "a file whole" : "no file whole");
  };
  download.start(nginx.url("/package.7z"));
  ASSERT_TRUE(download.record->waitForOutcome()) << testing::PrintToString(capture.lines());
  EXPECT_EQ(download.record->outcomes(), std::vector<std::string>{"success"});
  EXPECT_LT(download.record->indexOf("a file whole"), download.record->indexOf("done"))
      << testing::PrintToString(download.record->events.values());
  EXPECT_EQ(TreeOf(output()), TreeOf(package.tree));
  EXPECT_EQ(streamedStarts(), 1u);
  EXPECT_EQ(linesStartingWith(kFallback), 0u) << testing::PrintToString(capture.lines());
}

struct SwapCase {
  const char* name;
  int grow;                             // how much larger each part of the second package is
  FileRouteOptions::RangeReply ranges;  // how its server answers the resumed range
};
void PrintTo(const SwapCase& swap, std::ostream* out) { *out << swap.name; }

class ServerSwapsThePackageTest : public DownloadWhileUnpackingTest, public testing::WithParamInterface<SwapCase> {};

// The server's package is replaced while it downloads and the connection drops; the resumed range
// cannot continue the file (the whole new file comes back, or a file of another length), so the
// download starts again from zero: the extraction of the first package ends without a word, a
// second one unpacks the new package, and success is told once.
TEST_P(ServerSwapsThePackageTest, TheExtractionStartsAgainWithTheDownload) {
  const Package first = MakePackage(scratch / "first", 1, "-t7z -mx=0 -mhc=off");
  const Package second = MakePackage(scratch / "second", 2, "-t7z -mx=0 -mhc=off", GetParam().grow);
  if (GetParam().grow == 0) {
    ASSERT_EQ(fs::file_size(first.archive), fs::file_size(second.archive));
  }
  const std::uint64_t cut = fs::file_size(first.archive) / 2;
  serveSwap(first, second, cut, GetParam().ranges);

  UnpackingDownload download(cache(), output());
  // The file never takes a byte of the second package where the first one's belong.
  download.tool.progressCallback = [record = download.record, cut](double, double, double done, double) {
    if (record->count("start 0") == 1 && done > static_cast<double>(cut)) record->events.add("past the cut");
  };
  download.start(server.url("/package.7z"));
  ASSERT_TRUE(download.record->waitForOutcome()) << testing::PrintToString(capture.lines());
  EXPECT_EQ(download.record->outcomes(), std::vector<std::string>{"success"});
  EXPECT_EQ(download.record->count("past the cut"), 0u);
  EXPECT_EQ(TreeOf(output()), TreeOf(second.tree));
  EXPECT_TRUE(ReadFile(cache()) == ReadFile(second.archive)) << "the cache file is not the second package";
  EXPECT_EQ(streamedStarts(), 2u);
  EXPECT_EQ(capture.count(kStreamedRestart + cache().string()), 1u);
  EXPECT_EQ(linesStartingWith(kFallback), 0u) << testing::PrintToString(capture.lines());
  const auto plans = download.record->plans.values();
  ASSERT_EQ(plans.size(), 2u);
  ASSERT_TRUE(plans[0] && plans[1]) << "a package was not unpacked while it arrived";
  EXPECT_TRUE(plans[0]->cancelled());
  EXPECT_FALSE(plans[1]->cancelled());
  // The first try, the resumed one that cannot continue the file, the new start from zero.
  std::vector<std::string> starts;
  for (const auto& event : download.record->events.values())
    if (event.starts_with("start ")) starts.push_back(event);
  EXPECT_EQ(starts, (std::vector<std::string>{"start 0", "start " + std::to_string(cut), "start 0"}));
}

INSTANTIATE_TEST_SUITE_P(
    Swaps, ServerSwapsThePackageTest,
    testing::Values(SwapCase{"same_length_whole_file_for_the_range", 0, FileRouteOptions::RangeReply::WholeFile},
                    SwapCase{"longer_file_range_honoured", 4096, FileRouteOptions::RangeReply::Honoured},
                    SwapCase{"longer_file_whole_file_for_the_range", 4096, FileRouteOptions::RangeReply::WholeFile},
                    SwapCase{"shorter_file_range_honoured", -4096, FileRouteOptions::RangeReply::Honoured}),
    [](const auto& info) { return std::string(info.param.name); });

// The server's package is replaced by one of the same length whose blocks are the same and whose
// header is not (a file's time differs), and the resumed range is honoured: the download cannot
// tell, the extraction from the first header succeeds, but the complete file does not hold that
// header. The outcome is the complete file's, which is no sound archive: one failure, no success.
TEST_F(DownloadWhileUnpackingTest, AFileWhoseHeaderIsNotTheOneReadIsNotToldAsUnpacked) {
  constexpr char kStored[] = "-t7z -mx=0 -mhc=off";
  const Package first = MakePackage(scratch / "first", 1, kStored);
  WriteGame(scratch / "second" / "game", 1);
  fs::last_write_time(scratch / "second" / "game" / "data" / "part7.bin",
                      fs::last_write_time(scratch / "first" / "game" / "data" / "part7.bin") + std::chrono::hours(1));
  const Package second{scratch / "second" / "package.7z", {}};
  ASSERT_TRUE(testing_support::Pack7z(scratch / "second" / "game", second.archive, kStored));
  ASSERT_EQ(fs::file_size(first.archive), fs::file_size(second.archive));
  const std::uint64_t cut = fs::file_size(first.archive) / 2;
  ASSERT_TRUE(ReadFile(first.archive).substr(32, cut) == ReadFile(second.archive).substr(32, cut)) << "blocks differ";
  serveSwap(first, second, cut, FileRouteOptions::RangeReply::Honoured);

  UnpackingDownload download(cache(), output());
  download.start(server.url("/package.7z"));
  ASSERT_TRUE(download.record->waitForOutcome()) << testing::PrintToString(capture.lines());
  const auto outcomes = download.record->outcomes();
  ASSERT_EQ(outcomes.size(), 1u) << testing::PrintToString(outcomes);
  EXPECT_TRUE(outcomes[0].starts_with("failure ")) << outcomes[0];
  EXPECT_LT(download.record->indexOf("done"), download.record->indexOf("failure"));
  EXPECT_EQ(streamedStarts(), 1u);
  EXPECT_EQ(linesStartingWith(kFallback), 1u) << testing::PrintToString(capture.lines());
}

}  // namespace
