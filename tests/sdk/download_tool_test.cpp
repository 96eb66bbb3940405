#include "sdk/download_tool.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <thread>

#include "platform/codepage/codepage.h"
#include "platform/kernel/debug_output.h"
#include "qeld_config.h"
#include "sdk/api.h"
#include "sdk/archive_header_fetch.h"
#include "sdk/http_post.h"
#include "tests/support/file_route.h"
#include "tests/support/http_test_server.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/random_bytes.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/seven_zip.h"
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
  WaitableLog<HobraSdk::DownloadFailure> failures;
  // A worker that has reported this many failures stays in the callback for good: a retrying
  // worker outlives its test and must not probe a later test's server on a reused port.
  std::size_t parkAfterFailures = std::numeric_limits<std::size_t>::max();
};

// The tool's callbacks, each appending to `events`.
void recordInto(HobraSdk::DownloadTool& tool, const std::shared_ptr<Events>& events) {
  tool.startCallback = [events](std::int64_t local, std::int64_t total) { events->starts.add({local, total}); };
  tool.progressCallback = [events](double percent, double total, double done, double speed) {
    events->progress.add({percent, total, done, speed});
  };
  tool.doneCallback = [events](std::string path) { events->done.add(std::move(path)); };
  tool.failCallback = [events](const HobraSdk::DownloadFailure& failure) {
    events->failures.add(failure);
    if (events->failures.values().size() >= events->parkAfterFailures)
      for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  };
}

std::vector<HobraSdk::DownloadProblem> problems(const Events& events) {
  std::vector<HobraSdk::DownloadProblem> seen;
  for (const auto& failure : events.failures.values()) seen.push_back(failure.problem);
  return seen;
}

std::vector<long> retryDelays(const Events& events) {
  std::vector<long> seconds;
  for (const auto& failure : events.failures.values()) seconds.push_back(failure.retryIn.count());
  return seconds;
}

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

using testing_support::RandomBytes;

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
    archive = RandomBytes(size, static_cast<unsigned>(size));
    testing_support::serveFile(server, "/archive.7z", scratch.write("served/archive.7z", archive), std::move(options));
    server.start();
  }

  HobraSdk::DownloadTool recordingTool(long attemptTimeoutSeconds = HobraSdk::DownloadTool::kAttemptTimeoutSeconds) {
    HobraSdk::DownloadTool tool(attemptTimeoutSeconds);
    recordInto(tool, events);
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
  EXPECT_GT(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return std::regex_match(line, speedLine); }),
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
  auto roomAsked = std::make_shared<std::atomic<int>>(0);
  HobraSdk::DownloadTool tool = recordingTool();
  tool.options.beforeBody = [roomAsked](const std::string&, std::int64_t) {
    ++*roomAsked;
    return HobraSdk::BodyPlan{[] { return std::int64_t{1000}; }, nullptr};
  };

  downloadToEnd(tool);

  expectTargetIsTheArchive();
  EXPECT_EQ(events->starts.values(), (std::vector<Sizes>{{100, 100}}));
  EXPECT_TRUE(events->progress.values().empty());
  EXPECT_EQ(server.requests().size(), 1u);  // the size probe only
  EXPECT_EQ(*roomAsked, 0) << "the room to unpack was asked for a complete file";
}

// A probe without a usable size no longer ends the worker silently: it is reported with the
// delay after which the worker probes again, 2 s and then twice as long; nothing is written.
TEST(DownloadToolProbe, WithoutAUsableSizeItIsReportedAndProbedAgainWithBackoff) {
  using HobraSdk::DownloadProblem;
  const std::map<std::size_t, FileFault> always404{{0, FileFault::errorStatus(404)}, {1, FileFault::errorStatus(404)}};
  const std::map<std::size_t, FileFault> always503{{0, FileFault::errorStatus(503)}, {1, FileFault::errorStatus(503)}};
  const struct {
    const char* name;
    FileRouteOptions options;
    bool reachable;
    std::uint64_t archiveSize;
    DownloadProblem problem;
    long status;
  } cases[] = {
      {"no Content-Length", withoutLength(), true, 1000, DownloadProblem::SizeUnknown, 200},
      {"empty archive", FileRouteOptions(), true, 0, DownloadProblem::SizeUnknown, 200},
      {"404", withFaults(always404), true, 1000, DownloadProblem::ServerRefused, 404},
      {"503", withFaults(always503), true, 1000, DownloadProblem::ServerRefused, 503},
      {"connection refused", FileRouteOptions(), false, 1000, DownloadProblem::Unreachable, 0},
  };
  struct Running {
    ScratchDir folder;
    HttpTestServer server;
    std::shared_ptr<Events> events = std::make_shared<Events>();
    std::string savePath = (folder / "qeld.cache").string();
  };
  std::vector<std::unique_ptr<Running>> running;
  platform::DebugCapture capture;
  for (const auto& c : cases) {  // all at once: each waits 2 s before its second probe
    auto& r = *running.emplace_back(std::make_unique<Running>());
    testing_support::serveFile(r.server, "/archive.7z", r.folder.write("archive.7z", std::string(c.archiveSize, 'a')),
                               c.options);
    r.server.start();
    r.events->parkAfterFailures = 2;
    HobraSdk::DownloadTool tool;
    recordInto(tool, r.events);
    tool.start(c.reachable ? r.server.url("/archive.7z") : testing_support::closedLoopbackUrl("/a.7z"), r.savePath);
  }
  for (std::size_t i = 0; i < running.size(); ++i) {
    const auto& c = cases[i];
    const Running& r = *running[i];
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(r.events->failures.waitForCount(2)) << "the probe was not repeated";
    const auto failures = r.events->failures.values();
    for (const auto& failure : failures) {
      EXPECT_EQ(failure.problem, c.problem);
      EXPECT_EQ(failure.httpStatus, c.status);
      EXPECT_FALSE(failure.detail.empty());
    }
    EXPECT_EQ(retryDelays(*r.events), (std::vector<long>{2, 4}));
    EXPECT_GE(r.server.requests().size(), c.reachable ? 2u : 0u);
    EXPECT_TRUE(r.events->starts.values().empty());
    EXPECT_FALSE(std::filesystem::exists(r.savePath));
  }
  EXPECT_GE(capture.count("需要下载文件总大小：-1"), 2 * running.size());  // once per failed probe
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
    std::vector<long> refused = {};  // the statuses reported as ServerRefused, in order
  } cases[] = {
      {"connection dropped three times",
       withFaults({{1, FileFault::dropAfter(30)}, {2, FileFault::dropAfter(25)}, {3, FileFault::dropAfter(20)}}),
       "",
       0,
       {{0, 100}, {30, 100}, {55, 100}, {75, 100}},
       {"", "bytes=30-", "bytes=55-", "bytes=75-"}},
      {"error pages instead of the archive",
       withFaults({{1, FileFault::errorStatus(404)}, {2, FileFault::errorStatus(503)}}),
       "",
       0,
       {{0, 100}, {0, 100}, {0, 100}},
       {"", "", ""},
       {404, 503}},
      {"error page on a resumed attempt",
       withFaults({{1, FileFault::errorStatus(503)}}),
       "archive",
       40,
       {{40, 100}, {40, 100}},
       {"bytes=40-", "bytes=40-"},
       {503}},
      {"clean but short answer",
       withFaults({{1, FileFault::shortBody(60)}}),
       "",
       0,
       {{0, 100}, {60, 100}},
       {"", "bytes=60-"}},
      {"range answered with the whole file",
       withRanges(FileRouteOptions::RangeReply::WholeFile),
       "archive",
       40,
       {{40, 100}, {0, 100}},
       {"bytes=40-", "", ""}},
      {"range refused",
       withRanges(FileRouteOptions::RangeReply::Refused),
       "archive",
       40,
       {{40, 100}, {0, 100}},
       {"bytes=40-", "", ""}},
      {"range answered from another start",
       withRanges(FileRouteOptions::RangeReply::FromStart),
       "archive",
       40,
       {{40, 100}, {0, 100}},
       {"bytes=40-", "", ""}},
      {"local file larger than the archive", FileRouteOptions(), "foreign", 150, {{0, 100}}, {""}},
  };
  // A file started again from zero has its size probed again (the "" between the ranges).
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir folder;
    HttpTestServer faulty;
    const std::string source = RandomBytes(100, 7);
    testing_support::serveFile(faulty, "/archive.7z", folder.write("archive.7z", source), c.options);
    faulty.start();
    const std::string savePath = (folder / "qeld.cache").string();
    if (c.localFile == "archive") folder.write("qeld.cache", source.substr(0, c.localBytes));
    if (c.localFile == "foreign") folder.write("qeld.cache", foreignBytes.substr(0, c.localBytes));
    auto caseEvents = std::make_shared<Events>();
    HobraSdk::DownloadTool tool;
    tool.startCallback = [caseEvents](std::int64_t local, std::int64_t total) {
      caseEvents->starts.add({local, total});
    };
    tool.doneCallback = [caseEvents](std::string path) { caseEvents->done.add(std::move(path)); };
    auto heldAtReport = std::make_shared<WaitableLog<std::uintmax_t>>();
    tool.failCallback = [caseEvents, heldAtReport, savePath](const HobraSdk::DownloadFailure& failure) {
      heldAtReport->add(std::filesystem::file_size(savePath));
      caseEvents->failures.add(failure);
    };
    platform::DebugCapture capture;

    tool.start(faulty.url("/archive.7z"), savePath);
    ASSERT_TRUE(caseEvents->done.waitForCount(1));

    EXPECT_TRUE(sha256(ReadFile(savePath)) == sha256(source)) << "the downloaded file differs from the archive";
    EXPECT_EQ(caseEvents->starts.values(), c.starts);
    EXPECT_EQ(rangesAfterProbe(faulty), c.ranges);
    // Each refusal is told, backing off from 2 s, and not a byte of its error page is kept.
    std::vector<long> refused;
    for (const auto& failure : caseEvents->failures.values()) {
      EXPECT_EQ(failure.problem, HobraSdk::DownloadProblem::ServerRefused);
      refused.push_back(failure.httpStatus);
    }
    EXPECT_EQ(refused, c.refused);
    const std::vector<long> backoff{2, 4, 8};
    EXPECT_EQ(retryDelays(*caseEvents), std::vector<long>(backoff.begin(), backoff.begin() + refused.size()));
    EXPECT_EQ(heldAtReport->values(), std::vector<std::uintmax_t>(refused.size(), c.localBytes));
    const bool discarded = c.starts.front().first != 0 && c.starts.back().first == 0;
    EXPECT_EQ(capture.count("本地文件无法续传，从头下载：" + savePath),
              discarded || c.localFile == "foreign" ? 1u : 0u);
  }
}

// The size probe says 100 bytes, the transfer announces 100000: the percentage stays within 0 to
// 100 whatever the server says, and counts only what the file holds. The answer longer than
// announced starts the file again, its size probed again: the second probe says 100 too, the
// next transfer is longer again, and the third probe gives the truth.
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

  EXPECT_TRUE(ReadFile(target()) == archive);
  const auto progress = events->progress.values();
  ASSERT_FALSE(progress.empty());
  for (const Progress& p : progress) {
    EXPECT_GE(p.percent, 0);
    EXPECT_LE(p.percent, 100);
  }
}

// The size probe announces 100000 bytes; the first transfer sends ten times as many, saying so
// in its own length. The file never holds more than the announced size, neither while the
// bytes come nor after the attempt, which is not the archive and is started again from zero;
// the second transfer sends the archive.
TEST_F(DownloadToolTest, AnAnswerLongerThanAnnouncedNeverGrowsTheFilePastTheSize) {
  constexpr std::size_t kAnnounced = 100000;
  archive = RandomBytes(kAnnounced, 11);
  const std::string flood = RandomBytes(10 * kAnnounced, 12);
  std::atomic<int> requests{0};
  server.Get("/archive.7z", [&](const httplib::Request&, httplib::Response& response) {
    if (requests++ != 1) {
      response.set_content(archive, "application/octet-stream");
      return;
    }
    response.set_content_provider(flood.size(), "application/octet-stream",
                                  [&](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                    return sink.write(flood.data() + offset, std::min<std::size_t>(length, 16384));
                                  });
  });
  server.start();
  HobraSdk::DownloadTool tool = recordingTool();
  auto largest = std::make_shared<std::atomic<std::uintmax_t>>(0);
  tool.progressCallback = [events = events, largest, target = target()](double percent, double total, double done,
                                                                        double speed) {
    events->progress.add({percent, total, done, speed});
    std::error_code error;
    const std::uintmax_t held = std::filesystem::file_size(target, error);
    if (!error && held > *largest) *largest = held;
  };
  platform::DebugCapture capture;

  downloadToEnd(tool);

  expectTargetIsTheArchive();
  EXPECT_LE(largest->load(), kAnnounced);
  EXPECT_GT(largest->load(), 0u);  // the progress did see the first transfer's bytes
  EXPECT_EQ(events->starts.values(), (std::vector<Sizes>{{0, kAnnounced}, {0, kAnnounced}}));
  EXPECT_EQ(capture.count("本地文件无法续传，从头下载：" + target()), 1u);
  EXPECT_TRUE(events->failures.values().empty());
}

// Another program fills the disk part-way: the attempt ends at the first write that fails, the
// progress never counts bytes that were not stored, a debug line names the error, and it is
// reported as DiskFull. Until there is room again the disk is looked at every few seconds and
// said to be short of the missing bytes; then the download goes on from what was stored.
TEST(DownloadToolFullDisk, StopsAtTheFailedWriteAndResumesOnceThereIsRoom) {
  ScratchDir scratch;
  testing_support::SmallDisk disk;  // before any thread: without root it needs a user namespace
  std::string why;
  if (!disk.mount(scratch / "disk", 8 << 20, why)) GTEST_SKIP() << "no small disk for the test: " << why;
  HttpTestServer server;
  const std::string archive = RandomBytes(5 << 20, 5);
  // The first attempt (request 1, after the size probe) stops after 1 MiB until the disk is full,
  // so the transfer cannot end before the other program takes the room.
  testing_support::FileRouteOptions route;
  route.faults[1] = testing_support::FileFault::pauseAfter(1 << 20, std::chrono::seconds(60));
  testing_support::serveFile(server, "/archive.7z", scratch.write("archive.7z", archive), route);
  server.start();
  const std::string target = (scratch / "disk" / "qeld.cache").string();
  const std::filesystem::path filler = scratch / "disk" / "filler";

  auto events = std::make_shared<Events>();
  auto overcounted = std::make_shared<std::atomic<int>>(0);
  auto filled = std::make_shared<std::atomic<bool>>(false);
  HobraSdk::DownloadTool tool;
  recordInto(tool, events);
  tool.progressCallback = [events, overcounted, filled, target, filler, &server](double percent, double total,
                                                                                 double done, double speed) {
    events->progress.add({percent, total, done, speed});
    std::error_code error;
    if (done > static_cast<double>(std::filesystem::file_size(target, error))) ++*overcounted;
    if (done > 0 && !filled->exchange(true)) {  // as the transfer begins, another program takes what is left
      std::ofstream(filler, std::ios::binary)
          << std::string(std::filesystem::space(filler.parent_path()).available, 'f');
      server.resumePaused();
    }
  };
  platform::DebugCapture capture;

  tool.start(server.url("/archive.7z"), target);  // the worker shares this thread's mounts
  ASSERT_TRUE(events->failures.waitForCount(2)) << "the full disk was not reported";
  const std::size_t stored = std::filesystem::file_size(target);
  EXPECT_LT(stored, archive.size());
  EXPECT_EQ(capture.count("写入文件失败：" + target + "：No space left on device"), 1u);
  const auto failures = events->failures.values();
  EXPECT_EQ(failures[0].problem, HobraSdk::DownloadProblem::DiskFull);
  EXPECT_EQ(failures[0].retryIn.count(), 2);
  EXPECT_EQ(failures[1].problem, HobraSdk::DownloadProblem::NotEnoughRoom);
  EXPECT_EQ(failures[1].neededBytes, static_cast<std::int64_t>(archive.size() - stored));
  EXPECT_LT(failures[1].availableBytes, failures[1].neededBytes);
  EXPECT_EQ(failures[1].retryIn, HobraSdk::DownloadTool::kRoomCheckInterval);
  EXPECT_EQ(events->starts.values().size(), 1u) << "an attempt started on a disk without room";
  EXPECT_EQ(*overcounted, 0) << "the progress counted bytes that the disk did not take";

  std::filesystem::remove(filler);
  ASSERT_TRUE(events->done.waitForCount(1)) << "the download did not finish once there was room";
  EXPECT_TRUE(sha256(ReadFile(target)) == sha256(archive)) << "the downloaded file differs from the archive";
}

// A disk too small for the archive and the room to keep beside it: said so, with both amounts,
// before a byte is asked for or written; looked at again every few seconds; and the download
// starts by itself once the disk has room.
TEST(DownloadToolRoom, SaysSoBeforeAByteIsWrittenAndStartsOnceThereIsRoom) {
  ScratchDir scratch;
  testing_support::SmallDisk disk;
  std::string why;
  if (!disk.mount(scratch / "disk", 3 << 20, why)) GTEST_SKIP() << "no small disk for the test: " << why;
  HttpTestServer server;
  const std::string archive = RandomBytes(2 << 20, 6);
  testing_support::serveFile(server, "/archive.7z", scratch.write("archive.7z", archive));
  server.start();
  const std::string target = (scratch / "disk" / "qeld.cache").string();

  auto events = std::make_shared<Events>();
  HobraSdk::DownloadTool tool;
  recordInto(tool, events);
  tool.options.beforeBody = [](const std::string&, std::int64_t archiveBytes) {  // to unpack it
    return HobraSdk::BodyPlan{[archiveBytes] { return archiveBytes; }, nullptr};
  };
  platform::DebugCapture capture;
  tool.start(server.url("/archive.7z"), target);

  ASSERT_TRUE(events->failures.waitForCount(1));
  const HobraSdk::DownloadFailure failure = events->failures.values()[0];
  EXPECT_EQ(failure.problem, HobraSdk::DownloadProblem::NotEnoughRoom);
  EXPECT_EQ(failure.neededBytes, 4 << 20);
  EXPECT_GT(failure.availableBytes, 0);
  EXPECT_LE(failure.availableBytes, 3 << 20);
  EXPECT_EQ(failure.retryIn, HobraSdk::DownloadTool::kRoomCheckInterval);
  EXPECT_TRUE(capture.contains("磁盘空间不足，需要：4194304，可用：" + std::to_string(failure.availableBytes)));
  EXPECT_EQ(server.requests().size(), 1u) << "more than the size was asked for";
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_TRUE(events->starts.values().empty());

  ASSERT_TRUE(disk.resize(8 << 20));
  ASSERT_TRUE(events->done.waitForCount(1)) << "the download did not start once there was room";
  EXPECT_TRUE(sha256(ReadFile(target)) == sha256(archive)) << "the downloaded file differs from the archive";
}

// A partial download on a nearly full disk: only the bytes still missing (and the room to keep)
// must fit, not the whole archive again.
TEST(DownloadToolRoom, OnlyTheMissingBytesCount) {
  ScratchDir scratch;
  testing_support::SmallDisk disk;
  std::string why;
  if (!disk.mount(scratch / "disk", 8 << 20, why)) GTEST_SKIP() << "no small disk for the test: " << why;
  HttpTestServer server;
  const std::string archive = RandomBytes(6 << 20, 7);
  testing_support::serveFile(server, "/archive.7z", scratch.write("archive.7z", archive));
  server.start();
  const std::string target = (scratch / "disk" / "qeld.cache").string();
  std::ofstream(target, std::ios::binary) << archive.substr(0, 4 << 20);  // about 4 MiB left free

  auto events = std::make_shared<Events>();
  HobraSdk::DownloadTool tool;
  recordInto(tool, events);
  tool.options.beforeBody = [](const std::string&, std::int64_t) {  // 2 + 1 MiB fit
    return HobraSdk::BodyPlan{[] { return std::int64_t{1} << 20; }, nullptr};
  };
  tool.start(server.url("/archive.7z"), target);

  ASSERT_TRUE(events->done.waitForCount(1));
  EXPECT_TRUE(problems(*events).empty()) << "the disk was said to be short of room";
  EXPECT_EQ(events->starts.values().at(0), Sizes(4 << 20, 6 << 20));
  EXPECT_TRUE(sha256(ReadFile(target)) == sha256(archive)) << "the downloaded file differs from the archive";
}

// The unpacked size read from the archive's header is the room to keep: a partial download asks
// for the bytes still missing and that size, not for the archive's size again, and says so
// before another byte is written; it goes on once the disk has room.
TEST(DownloadToolRoom, TheRoomAskedIsTheMissingBytesAndTheUnpackedSizeFromTheHeader) {
  ScratchDir scratch;
  testing_support::SmallDisk disk;
  std::string why;
  if (!disk.mount(scratch / "disk", 3 << 20, why)) GTEST_SKIP() << "no small disk for the test: " << why;
  scratch.write("files/noise.bin", RandomBytes(2 << 20, 8));
  scratch.write("files/zeros.bin", std::string(6 << 20, '\0'));
  ASSERT_TRUE(testing_support::Pack7z(scratch / "files", scratch / "archive.7z", "-t7z -mx=1"));
  const std::string archive = ReadFile(scratch / "archive.7z");
  HttpTestServer server;
  testing_support::serveFile(server, "/archive.7z", scratch / "archive.7z");
  server.start();
  const std::string target = (scratch / "disk" / "qeld.cache").string();
  const std::size_t held = 1 << 20;
  std::ofstream(target, std::ios::binary) << archive.substr(0, held);

  auto events = std::make_shared<Events>();
  HobraSdk::DownloadTool tool;
  recordInto(tool, events);
  tool.options.beforeBody = [](const std::string& url, std::int64_t archiveBytes) {  // as the launcher
    const auto bytes = HobraSdk::unpackedSizeByRange(platform::FromUtf8(QELD_7Z_LIBRARY), url, archiveBytes, "");
    const std::int64_t room = bytes ? static_cast<std::int64_t>(*bytes) : archiveBytes;
    return HobraSdk::BodyPlan{[room] { return room; }, nullptr};
  };
  platform::DebugCapture capture;
  tool.start(server.url("/archive.7z"), target);

  ASSERT_TRUE(events->failures.waitForCount(1));
  const HobraSdk::DownloadFailure failure = events->failures.values()[0];
  EXPECT_EQ(failure.problem, HobraSdk::DownloadProblem::NotEnoughRoom);
  EXPECT_EQ(failure.neededBytes, static_cast<std::int64_t>(archive.size() - held + (8 << 20)));
  EXPECT_TRUE(capture.contains("解压所需空间：8388608"));
  EXPECT_EQ(std::filesystem::file_size(target), held) << "bytes were written before there was room";

  ASSERT_TRUE(disk.resize(16 << 20));
  ASSERT_TRUE(events->done.waitForCount(1)) << "the download did not go on once there was room";
  EXPECT_TRUE(sha256(ReadFile(target)) == sha256(archive)) << "the downloaded file differs from the archive";
}

// A speed cap holds against a server that is much faster: over ten seconds the download takes
// the set rate, within a tenth, and the archive arrives whole.
TEST_F(DownloadToolTest, TheSpeedCapHoldsOverTenSeconds) {
  constexpr std::int64_t kCap = 500'000;  // bytes a second: a setting of 4000 kbps
  serveArchive(6'000'000);
  auto times = std::make_shared<WaitableLog<std::pair<std::chrono::steady_clock::time_point, double>>>();
  HobraSdk::DownloadTool tool = recordingTool();
  tool.options.maxBytesPerSecond = kCap;
  tool.progressCallback = [times](double, double, double done, double) {
    times->add({std::chrono::steady_clock::now(), done});
  };
  downloadToEnd(tool);
  expectTargetIsTheArchive();

  // From the first megabyte on (past the start's burst) to the end: 5 MB, ten seconds at the cap.
  const auto samples = times->values();
  const auto first = std::find_if(samples.begin(), samples.end(), [](const auto& s) { return s.second >= 1'000'000; });
  ASSERT_NE(first, samples.end());
  const auto& last = samples.back();
  const double seconds = std::chrono::duration<double>(last.first - first->first).count();
  const double rate = (last.second - first->second) / seconds;
  EXPECT_NEAR(rate, kCap, kCap * 0.1) << (last.second - first->second) << " bytes in " << seconds << " s";
}

// The local file cannot be made (its folder is missing): reported as unwritable, tried again after
// 2 s, and finished by itself once the folder is there.
TEST_F(DownloadToolTest, AFileThatCannotBeOpenedIsReportedAndTriedAgain) {
  serveArchive(1000);
  const std::string savePath = (scratch / "install" / "qeld.cache").string();
  platform::DebugCapture capture;

  recordingTool().start(url(), savePath);
  ASSERT_TRUE(events->failures.waitForCount(1));
  const auto failure = events->failures.values().front();
  EXPECT_EQ(failure.problem, HobraSdk::DownloadProblem::FileUnwritable);
  EXPECT_EQ(failure.retryIn.count(), 2);
  EXPECT_NE(failure.detail.find("No such file or directory"), std::string::npos) << failure.detail;
  EXPECT_TRUE(capture.contains("无法访问文件：" + savePath));
  std::filesystem::create_directories(scratch / "install");

  ASSERT_TRUE(events->done.waitForCount(1)) << "the download did not go on by itself";
  EXPECT_TRUE(ReadFile(savePath) == archive) << "the downloaded file differs from the archive";
}

// The archive's folder lets another user put things in its place, or a link stands at the archive's
// name: nothing is written (the link's target stays as it was), the download says the file cannot
// be written, and it goes on by itself once the folder is the player's alone again.
TEST(DownloadToolPrivateFolder, NeverWritesThroughALinkNorIntoAFolderOthersMayWrite) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    void (*spoil)(const fs::path& folder, const fs::path& victim);
    void (*mend)(const fs::path& folder);
  } cases[] = {
      {"a link at the archive's name",
       [](const fs::path& folder, const fs::path& victim) { fs::create_symlink(victim, folder / "qeld.cache"); },
       [](const fs::path& folder) { fs::remove(folder / "qeld.cache"); }},
      {"a folder every user may write to",
       [](const fs::path& folder, const fs::path&) { fs::permissions(folder, fs::perms(0777)); },
       [](const fs::path& folder) { fs::permissions(folder, fs::perms(0700)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    HttpTestServer server;
    const std::string archive = RandomBytes(1000, 3);
    testing_support::serveFile(server, "/archive.7z", scratch.write("served/archive.7z", archive));
    server.start();
    const fs::path folder = scratch / "install";
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms(0700));
    const fs::path victim = scratch.write("victim", "someone's file");
    c.spoil(folder, victim);
    auto events = std::make_shared<Events>();
    HobraSdk::DownloadTool tool;
    recordInto(tool, events);

    tool.start(server.url("/archive.7z"), (folder / "qeld.cache").string());
    ASSERT_TRUE(events->failures.waitForCount(1));
    EXPECT_EQ(events->failures.values().front().problem, HobraSdk::DownloadProblem::FileUnwritable);
    EXPECT_EQ(ReadFile(victim), "someone's file");
    c.mend(folder);
    ASSERT_TRUE(events->done.waitForCount(1)) << "the download did not go on by itself";
    EXPECT_TRUE(ReadFile(folder / "qeld.cache") == archive);
    EXPECT_EQ(ReadFile(victim), "someone's file");
  }
}

// 5 GiB of the archive are here already (a sparse file: zeros, as the served archive's first
// 5,000,000,000 bytes are): the tail comes by range, counted on top of what is held.
TEST_F(DownloadToolTest, AFiveGibArchiveResumesByRangeFromFiveBillionBytes) {
  constexpr std::int64_t kHeld = 5'000'000'000;
  archive = RandomBytes(300000, 9);  // the archive's tail, after kHeld zero bytes
  const std::int64_t total = kHeld + static_cast<std::int64_t>(archive.size());
  const auto served = scratch / "served.7z";
  {
    std::ofstream out(served, std::ios::binary);
    out.seekp(kHeld);
    out.write(archive.data(), static_cast<std::streamsize>(archive.size()));
  }
  testing_support::serveFile(server, "/archive.7z", served);
  server.start();
  scratch.write("qeld.cache", "");
  std::filesystem::resize_file(target(), kHeld);
  platform::DebugCapture capture;

  downloadToEnd(recordingTool());

  EXPECT_EQ(events->starts.values(), (std::vector<Sizes>{{kHeld, total}}));
  EXPECT_EQ(rangesAfterProbe(server), std::vector<std::string>{"bytes=5000000000-"});
  EXPECT_TRUE(capture.contains("需要下载文件总大小：5000300000"));
  EXPECT_TRUE(capture.contains("本地已下载文件大小：5000000000"));
  ASSERT_EQ(std::filesystem::file_size(target()), static_cast<std::uintmax_t>(total));
  std::ifstream in(target(), std::ios::binary);
  in.seekg(kHeld);
  std::string tail(archive.size(), '\0');
  in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  EXPECT_TRUE(tail == archive) << "the tail differs from the archive's";
  struct stat info {};
  ASSERT_EQ(::stat(target().c_str(), &info), 0);
  EXPECT_LT(info.st_blocks * 512, 64 << 20) << "the held part was written again";

  const auto progress = events->progress.values();
  ASSERT_FALSE(progress.empty());
  for (const Progress& p : progress) {
    EXPECT_EQ(p.total, static_cast<double>(total));
    EXPECT_GE(p.done, static_cast<double>(kHeld));
    EXPECT_DOUBLE_EQ(p.percent, p.done / static_cast<double>(total) * 100);
  }
  EXPECT_GT(progress.front().percent, 99.99);  // 5,000,000,000 of 5,000,300,000
  EXPECT_EQ(progress.back().percent, 100);
}

// A portal that redirects to the archive: /hop/N answers with a relative Location to /hop/N-1,
// /hop/0 with the archive's absolute address; /passwd redirects to a local file, /gopher to a
// gopher address on a loopback port that listens.
class RedirectTest : public DownloadToolTest {
 protected:
  void SetUp() override {
    portal.Get(R"(/hop/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
      const int hop = std::stoi(request.matches[1]);
      response.status = 302;
      response.set_header("Location", hop > 0 ? std::to_string(hop - 1) : url());
    });
    portal.Get("/passwd", [](const httplib::Request&, httplib::Response& response) {
      response.status = 302;
      response.set_header("Location", "file:///etc/passwd");
    });
    portal.Get("/gopher", [this](const httplib::Request&, httplib::Response& response) {
      response.status = 302;
      response.set_header("Location", otherProtocolUrl("gopher"));
    });
    portal.start();
  }

  std::size_t portalRequests(const std::string& path) const {
    const auto seen = portal.requests();
    return std::count_if(seen.begin(), seen.end(), [&](const auto& request) { return request.path == path; });
  }

  std::string otherProtocolUrl(const std::string& scheme) const {
    return scheme + "://127.0.0.1:" + std::to_string(otherProtocol.port()) + "/";
  }

  testing_support::LoopbackListener otherProtocol;
  HttpTestServer portal;
};

// Ten redirects, relative ones among them, are followed by the probe and by every attempt, each
// attempt asking the portal again; the range reaches the archive's server.
TEST_F(RedirectTest, UpToTenRedirectsAreFollowedAndEachAttemptAsksThePortalAgain) {
  serveArchive(300000, withFaults({{1, FileFault::dropAfter(100000)}}));

  HobraSdk::DownloadTool tool = recordingTool();
  tool.start(portal.url("/hop/9"), target());
  ASSERT_TRUE(events->done.waitForCount(1));

  expectTargetIsTheArchive();
  EXPECT_EQ(portalRequests("/hop/9"), 3u);  // the probe and two attempts
  EXPECT_EQ(portalRequests("/hop/0"), 3u);
  EXPECT_EQ(rangesAfterProbe(server), (std::vector<std::string>{"", "bytes=100000-"}));
  EXPECT_TRUE(events->failures.values().empty());
}

// A redirect to file: and an eleventh redirect are not followed: reported, nothing written.
TEST_F(RedirectTest, ARedirectToAnotherSchemeOrAnEleventhIsABadRedirect) {
  serveArchive(1000);
  for (const std::string path : {"/passwd", "/hop/10"}) {
    SCOPED_TRACE(path);
    auto caseEvents = std::make_shared<Events>();
    caseEvents->parkAfterFailures = 1;
    HobraSdk::DownloadTool tool;
    recordInto(tool, caseEvents);
    tool.start(portal.url(path), target());
    ASSERT_TRUE(caseEvents->failures.waitForCount(1));
    const auto failure = caseEvents->failures.values().front();
    EXPECT_EQ(failure.problem, HobraSdk::DownloadProblem::BadRedirect);
    EXPECT_EQ(failure.retryIn.count(), 2);
    EXPECT_FALSE(std::filesystem::exists(target()));
  }
  EXPECT_TRUE(server.requests().empty());
}

// A link to another protocol, named by the package answer itself or reached by a redirect, is
// refused by every request the SDK makes before it connects anywhere: the download reports it
// and writes nothing, the size read from the header gives none, the query fails.
TEST_F(RedirectTest, LinksToOtherProtocolsAreRefusedBeforeAnyConnection) {
  const std::string links[] = {portal.url("/gopher"), "file:///etc/passwd", otherProtocolUrl("dict"),
                               otherProtocolUrl("gopher")};
  for (const std::string& link : links) {
    SCOPED_TRACE(link);
    auto caseEvents = std::make_shared<Events>();
    caseEvents->parkAfterFailures = 1;
    HobraSdk::DownloadTool tool;
    recordInto(tool, caseEvents);
    tool.start(link, target());
    ASSERT_TRUE(caseEvents->failures.waitForCount(1));
    EXPECT_EQ(caseEvents->failures.values().front().problem, HobraSdk::DownloadProblem::BadRedirect);
    EXPECT_FALSE(std::filesystem::exists(target()));

    EXPECT_EQ(HobraSdk::unpackedSizeByRange(platform::FromUtf8(QELD_7Z_LIBRARY), link, 1000, scratch.path().string()),
              std::nullopt);

    if (link.starts_with("http")) continue;  // a query does not follow redirects: the 302 is its answer
    auto answers = std::make_shared<WaitableLog<std::string>>();
    HobraSdk::httpPost(
        link, "gameId=1", [answers](std::string) { answers->add("success"); },
        [answers](std::string) { answers->add("failure"); });
    ASSERT_TRUE(answers->waitForCount(1));
    EXPECT_EQ(answers->values(), std::vector<std::string>{"failure"});
  }
  EXPECT_FALSE(otherProtocol.connected());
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
