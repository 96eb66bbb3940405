#include "sdk/download_tool.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <random>
#include <regex>

#include "platform/kernel/debug_output.h"
#include "sdk/api.h"
#include "tests/support/file_route.h"
#include "tests/support/http_test_server.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/small_disk.h"
#include "tests/support/waitable_log.h"

namespace {

using testing_support::FileFault;
using testing_support::FileRouteOptions;
using testing_support::HttpTestServer;
using testing_support::kPatience;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WaitableLog;

using Sizes = std::pair<std::int64_t, std::int64_t>;  // what startCallback received

struct Progress {
  double percent, total, done, speed;
};

// Everything the three callbacks received. Shared with the worker, which may outlive a failed test.
struct Events {
  WaitableLog<Sizes> starts;
  WaitableLog<Progress> progress;
  WaitableLog<std::string> done;
};

FileRouteOptions withFaults(std::map<std::size_t, FileFault> byRequest) {
  FileRouteOptions options;
  options.faults = std::move(byRequest);
  return options;
}

FileRouteOptions withRanges(FileRouteOptions::RangeReply reply) {
  FileRouteOptions options;
  options.ranges = reply;
  return options;
}

FileRouteOptions withoutLength() {
  FileRouteOptions options;
  options.sendLength = false;
  return options;
}

std::string sha256(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<char*>(digest), length);
}

std::string randomBytes(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator());
  return bytes;
}

// The Range header of each request after the size probe ("" when there was none).
std::vector<std::string> rangesAfterProbe(const HttpTestServer& server) {
  std::vector<std::string> ranges;
  const auto seen = server.requests();
  for (std::size_t i = 1; i < seen.size(); ++i) ranges.push_back(seen[i].header("Range"));
  return ranges;
}

class DownloadToolTest : public testing::Test {
 protected:
  // Serves `size` random bytes as /archive.7z and starts the server.
  void serveArchive(std::size_t size, FileRouteOptions options = {}) {
    archive = randomBytes(size, static_cast<unsigned>(size));
    testing_support::serveFile(server, "/archive.7z", scratch.write("served/archive.7z", archive), std::move(options));
    server.start();
  }

  HobraSdk::DownloadTool recordingTool(long attemptTimeoutSeconds = HobraSdk::DownloadTool::kAttemptTimeoutSeconds) {
    HobraSdk::DownloadTool tool(attemptTimeoutSeconds);
    tool.startCallback = [events = events](std::int64_t local, std::int64_t total) {
      events->starts.add({local, total});
    };
    tool.progressCallback = [events = events](double percent, double total, double done, double speed) {
      events->progress.add({percent, total, done, speed});
    };
    tool.doneCallback = [events = events](std::string path) { events->done.add(std::move(path)); };
    return tool;
  }

  // Downloads on the tool's own worker and waits for it to report the file complete.
  void downloadToEnd(HobraSdk::DownloadTool tool) {
    tool.start(url(), target());
    ASSERT_TRUE(events->done.waitForCount(1)) << "the download did not finish";
    EXPECT_EQ(events->done.values(), std::vector<std::string>{target()});
  }

  std::string url() const { return server.url("/archive.7z"); }
  std::string target() const { return (scratch / "qeld.cache").string(); }
  void expectTargetIsTheArchive() const {
    EXPECT_TRUE(sha256(ReadFile(target())) == sha256(archive)) << "the downloaded file differs from the archive";
  }

  ScratchDir scratch;
  HttpTestServer server;
  std::string archive;
  std::shared_ptr<Events> events = std::make_shared<Events>();
};

TEST_F(DownloadToolTest, FreshDownloadFetchesTheWholeArchiveInOneRequest) {
  serveArchive(3 * 1024 * 1024 + 17);
  const auto total = static_cast<std::int64_t>(archive.size());
  platform::DebugCapture capture;

  downloadToEnd(recordingTool());

  expectTargetIsTheArchive();
  EXPECT_EQ(events->starts.values(), (std::vector<Sizes>{{0, total}}));
  EXPECT_EQ(rangesAfterProbe(server), std::vector<std::string>{""});
  EXPECT_EQ(server.requests().front().method, "GET");  // the size probe reads only the headers of a GET

  const auto progress = events->progress.values();
  ASSERT_FALSE(progress.empty());
  for (std::size_t i = 0; i < progress.size(); ++i) {
    EXPECT_EQ(progress[i].total, total);
    EXPECT_DOUBLE_EQ(progress[i].percent, progress[i].done / total * 100);
    if (i > 0) {
      EXPECT_GE(progress[i].done, progress[i - 1].done);
    }
  }
  EXPECT_EQ(progress.back().done, total);

  const auto lines = capture.lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "需要下载文件总大小：" + std::to_string(total)), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "本地已下载文件大小：0"), 1);
  static const std::regex speedLine("^下载速度[0-9]+\\.[0-9]{6}(G|M|KB|B)$");
  EXPECT_GT(std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return std::regex_match(line, speedLine); }),
            0);
}

TEST_F(DownloadToolTest, ResumesFromAPartialFileAndCountsItsBytesInTheProgress) {
  // 40 of 100 bytes are here; the server pauses after 10 more until the progress has shown them.
  serveArchive(100, withFaults({{1, FileFault::pauseAfter(10, kPatience)}}));
  scratch.write("qeld.cache", archive.substr(0, 40));
  HobraSdk::DownloadTool tool = recordingTool();
  tool.progressCallback = [events = events, &server = server](double percent, double total, double done, double speed) {
    events->progress.add({percent, total, done, speed});
    if (done == 50) server.resumePaused();
  };

  downloadToEnd(tool);

  expectTargetIsTheArchive();
  EXPECT_EQ(events->starts.values(), (std::vector<Sizes>{{40, 100}}));
  EXPECT_EQ(rangesAfterProbe(server), std::vector<std::string>{"bytes=40-"});
  const auto progress = events->progress.values();
  ASSERT_FALSE(progress.empty());
  // The 40 bytes already held count from the first report on.
  for (const Progress& p : progress) EXPECT_GE(p.percent, 40);
  const auto atFifty = std::find_if(progress.begin(), progress.end(), [](const Progress& p) { return p.done == 50; });
  ASSERT_NE(atFifty, progress.end());
  EXPECT_EQ(atFifty->percent, 50);
  EXPECT_EQ(atFifty->total, 100);
  EXPECT_EQ(progress.back().percent, 100);
}

TEST_F(DownloadToolTest, CompleteLocalFileIsDoneWithoutATransfer) {
  serveArchive(100);
  scratch.write("qeld.cache", archive);

  downloadToEnd(recordingTool());

  expectTargetIsTheArchive();
  EXPECT_EQ(events->starts.values(), (std::vector<Sizes>{{100, 100}}));
  EXPECT_TRUE(events->progress.values().empty());
  EXPECT_EQ(server.requests().size(), 1u);  // the size probe only
}

TEST_F(DownloadToolTest, WithoutAUsableSizeTheWorkerEndsSilently) {
  constexpr std::uint64_t k2GiB = 2147483648;
  const struct {
    const char* name;
    FileRouteOptions options;
    bool reachable;
    std::uint64_t archiveSize;
  } cases[] = {
      {"no Content-Length", withoutLength(), true, 1000},
      {"error page", withFaults({{0, FileFault::errorStatus(500)}}), true, 1000},
      {"no server", FileRouteOptions(), false, 1000},
      {"2 GiB, too large for the 32-bit sizes", FileRouteOptions(), true, k2GiB},
      {"4 GiB and 1000 bytes", FileRouteOptions(), true, 2 * k2GiB + 1000},
  };
  for (const auto& c : cases) {
    ScratchDir folder;
    HttpTestServer probed;
    const auto served = folder.write("archive.7z", "");
    std::filesystem::resize_file(served, c.archiveSize);  // sparse: nothing large is written
    testing_support::serveFile(probed, "/archive.7z", served, c.options);
    probed.start();
    const std::string savePath = (folder / "qeld.cache").string();
    platform::DebugCapture capture;

    recordingTool().run(c.reachable ? probed.url("/archive.7z") : testing_support::closedLoopbackUrl("/a.7z"), savePath);

    EXPECT_TRUE(capture.contains("需要下载文件总大小：-1")) << c.name;
    EXPECT_EQ(probed.requests().size(), c.reachable ? 1u : 0u) << c.name;
    EXPECT_FALSE(std::filesystem::exists(savePath)) << c.name;
  }
  EXPECT_TRUE(events->starts.values().empty());
  EXPECT_TRUE(events->progress.values().empty());
  EXPECT_TRUE(events->done.values().empty());
}

TEST_F(DownloadToolTest, AStalledAttemptTimesOutAndTheNextOneResumes) {
  serveArchive(300000, withFaults({{1, FileFault::pauseAfter(100000, kPatience)}}));

  downloadToEnd(recordingTool(/*attemptTimeoutSeconds=*/3));

  expectTargetIsTheArchive();
  EXPECT_EQ(events->starts.values(), (std::vector<Sizes>{{0, 300000}, {100000, 300000}}));
  EXPECT_EQ(rangesAfterProbe(server), (std::vector<std::string>{"", "bytes=100000-"}));
}

TEST_F(DownloadToolTest, RecoversFromServerFaultsWithAnIntactFile) {
  const std::string foreignBytes(150, 'x');  // a local file that is not the archive's beginning
  const struct {
    const char* name;
    FileRouteOptions options;
    std::string localFile;  // "" for none; otherwise taken from the archive unless foreign
    std::size_t localBytes;
    std::vector<Sizes> starts;
    std::vector<std::string> ranges;
  } cases[] = {
      {"connection dropped three times",
       withFaults({{1, FileFault::dropAfter(30)}, {2, FileFault::dropAfter(25)}, {3, FileFault::dropAfter(20)}}),
       "", 0,
       {{0, 100}, {30, 100}, {55, 100}, {75, 100}},
       {"", "bytes=30-", "bytes=55-", "bytes=75-"}},
      {"error page instead of the archive", withFaults({{1, FileFault::errorStatus(500)}}), "", 0,
       {{0, 100}, {0, 100}}, {"", ""}},
      {"error page on a resumed attempt", withFaults({{1, FileFault::errorStatus(503)}}), "archive", 40,
       {{40, 100}, {40, 100}}, {"bytes=40-", "bytes=40-"}},
      {"clean but short answer", withFaults({{1, FileFault::shortBody(60)}}), "", 0,
       {{0, 100}, {60, 100}}, {"", "bytes=60-"}},
      {"range answered with the whole file", withRanges(FileRouteOptions::RangeReply::WholeFile), "archive", 40,
       {{40, 100}, {0, 100}}, {"bytes=40-", ""}},
      {"range refused", withRanges(FileRouteOptions::RangeReply::Refused), "archive", 40,
       {{40, 100}, {0, 100}}, {"bytes=40-", ""}},
      {"range answered from another start", withRanges(FileRouteOptions::RangeReply::FromStart), "archive", 40,
       {{40, 100}, {0, 100}}, {"bytes=40-", ""}},
      {"local file larger than the archive", FileRouteOptions(), "foreign", 150, {{0, 100}}, {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir folder;
    HttpTestServer faulty;
    const std::string source = randomBytes(100, 7);
    testing_support::serveFile(faulty, "/archive.7z", folder.write("archive.7z", source), c.options);
    faulty.start();
    const std::string savePath = (folder / "qeld.cache").string();
    if (c.localFile == "archive") folder.write("qeld.cache", source.substr(0, c.localBytes));
    if (c.localFile == "foreign") folder.write("qeld.cache", foreignBytes.substr(0, c.localBytes));
    auto caseEvents = std::make_shared<Events>();
    HobraSdk::DownloadTool tool;
    tool.startCallback = [caseEvents](std::int64_t local, std::int64_t total) { caseEvents->starts.add({local, total}); };
    tool.doneCallback = [caseEvents](std::string path) { caseEvents->done.add(std::move(path)); };
    platform::DebugCapture capture;

    tool.start(faulty.url("/archive.7z"), savePath);
    ASSERT_TRUE(caseEvents->done.waitForCount(1));

    EXPECT_TRUE(sha256(ReadFile(savePath)) == sha256(source)) << "the downloaded file differs from the archive";
    EXPECT_EQ(caseEvents->starts.values(), c.starts);
    EXPECT_EQ(rangesAfterProbe(faulty), c.ranges);
    const bool discarded = c.starts.front().first != 0 && c.starts.back().first == 0;
    EXPECT_EQ(capture.count("本地文件无法续传，从头下载：" + savePath), discarded || c.localFile == "foreign" ? 1u : 0u);
  }
}

// The size probe says 100 bytes, the transfer announces 100000: the percentage stays within 0 to
// 100 whatever the server says, and counts only what the file holds.
TEST_F(DownloadToolTest, ProgressStaysWithinTheWholeWhenTheServerMisstatesTheLength) {
  serveArchive(100000, withFaults({{0, FileFault::shortBody(100)},
                                   {1, FileFault::pauseAfter(10, kPatience)},
                                   {2, FileFault::shortBody(100)}}));
  HobraSdk::DownloadTool tool = recordingTool();
  tool.progressCallback = [events = events, &server = server, target = target()](double percent, double total,
                                                                                 double done, double speed) {
    events->progress.add({percent, total, done, speed});
    EXPECT_LE(done, static_cast<double>(std::filesystem::file_size(target)));
    if (done > 0) server.resumePaused();
  };

  downloadToEnd(tool);

  EXPECT_EQ(ReadFile(target()), archive.substr(0, 100));
  const auto progress = events->progress.values();
  ASSERT_FALSE(progress.empty());
  for (const Progress& p : progress) {
    EXPECT_GE(p.percent, 0);
    EXPECT_LE(p.percent, 100);
  }
}

// The disk fills up part-way: every attempt ends at the first write that fails, the progress
// never counts bytes that were not stored, and one debug line per attempt names the error. Once
// there is room again, the download goes on from what was stored and completes.
TEST(DownloadToolFullDisk, StopsAtTheFailedWriteAndResumesOnceThereIsRoom) {
  ScratchDir scratch;
  testing_support::SmallDisk disk;  // before any thread: without root it needs a user namespace
  std::string why;
  if (!disk.mount(scratch / "disk", 3 << 20, why)) GTEST_SKIP() << "no small disk for the test: " << why;
  HttpTestServer server;
  const std::string archive = randomBytes(5 << 20, 5);
  testing_support::serveFile(server, "/archive.7z", scratch.write("archive.7z", archive));
  server.start();
  const std::string target = (scratch / "disk" / "qeld.cache").string();

  auto events = std::make_shared<Events>();
  auto overcounted = std::make_shared<std::atomic<int>>(0);
  HobraSdk::DownloadTool tool;
  tool.startCallback = [events](std::int64_t local, std::int64_t total) { events->starts.add({local, total}); };
  tool.progressCallback = [events, overcounted, target](double percent, double total, double done, double speed) {
    events->progress.add({percent, total, done, speed});
    std::error_code error;
    if (done > static_cast<double>(std::filesystem::file_size(target, error))) ++*overcounted;
  };
  tool.doneCallback = [events](std::string path) { events->done.add(std::move(path)); };
  platform::DebugCapture capture;

  tool.start(server.url("/archive.7z"), target);  // the worker shares this thread's mounts
  ASSERT_TRUE(events->starts.waitForCount(4)) << "the failed attempts were not repeated";
  const std::string failure = "写入文件失败：" + target + "：No space left on device";
  ASSERT_TRUE(testing_support::eventually([&] { return capture.count(failure) >= 3; }));
  const auto starts = events->starts.values();
  const std::size_t stored = std::filesystem::file_size(target);
  EXPECT_LT(stored, archive.size());
  for (std::size_t i = 1; i < starts.size(); ++i) EXPECT_EQ(starts[i].first, static_cast<std::int64_t>(stored));
  EXPECT_LE(capture.count(failure), starts.size());
  EXPECT_EQ(*overcounted, 0) << "the progress counted bytes that the disk did not take";

  ASSERT_TRUE(disk.resize(8 << 20));
  ASSERT_TRUE(events->done.waitForCount(1)) << "the download did not finish once there was room";
  EXPECT_TRUE(sha256(ReadFile(target)) == sha256(archive)) << "the downloaded file differs from the archive";
}

TEST_F(DownloadToolTest, DownloadFileRunsOnAWorkerAndReportsThroughAllThreeCallbacks) {
  serveArchive(200000);
  const auto caller = std::this_thread::get_id();
  auto threads = std::make_shared<WaitableLog<std::thread::id>>();

  HobraSdk::Api::downloadFile(
      url(), target(),
      [threads, events = events](std::int64_t local, std::int64_t total) {
        threads->add(std::this_thread::get_id());
        events->starts.add({local, total});
      },
      [threads](double, double, double, double) { threads->add(std::this_thread::get_id()); },
      [threads, events = events](std::string path) {
        threads->add(std::this_thread::get_id());
        events->done.add(std::move(path));
      });

  ASSERT_TRUE(events->done.waitForCount(1));
  expectTargetIsTheArchive();
  EXPECT_EQ(events->starts.values(), (std::vector<Sizes>{{0, 200000}}));
  for (const auto& id : threads->values()) EXPECT_NE(id, caller);
}

}  // namespace
