// The speed line under the bar on the main window, on a private X server: a package served at a
// steady rate by a real server on loopback shows its speed and a time left that only counts down;
// unpacking shows the speed in unpacked bytes; a message for the player hides the line, and it stays
// hidden before and after the transfers. The line is read from its label as the player reads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <regex>
#include <thread>
#include <vector>

#include "tests/support/http_test_server.h"
// Last: it brings in Xlib.
#include "tests/app/on_main_window.h"

namespace {

using Clock = std::chrono::steady_clock;
using told_testing::kNormalText;
using told_testing::PackageAnswer;
using SpeedLine = told_testing::OnMainWindow;

constexpr const char* kUnpackFailed = "게임 패키지를 풀 수 없어 다시 받습니다.";

// A speed line read apart: bytes per second and, when told, the seconds left (the most it can mean).
struct ReadLine {
  double bytesPerSecond = -1;
  long long secondsLeft = -1;
};

ReadLine Parse(const std::string& line) {
  static const std::regex form(R"(([0-9.]+) (B|KB|MB|GB)/s(?: · (?:(\d+)시간 (\d+)분|(\d+)분|(\d+)초) 남음)?)");
  std::smatch m;
  ReadLine read;
  if (!std::regex_match(line, m, form)) return read;
  const double unit = m[2] == "B" ? 1 : m[2] == "KB" ? 1e3 : m[2] == "MB" ? 1e6 : 1e9;
  read.bytesPerSecond = std::stod(m[1]) * unit;
  if (m[3].matched) read.secondsLeft = std::stoll(m[3]) * 3600 + std::stoll(m[4]) * 60;
  if (m[5].matched) read.secondsLeft = std::stoll(m[5]) * 60;
  if (m[6].matched) read.secondsLeft = std::stoll(m[6]);
  return read;
}

// Bytes due by `elapsed` at `rate`: a producer that follows it never drifts, whatever its stalls.
std::size_t DueBy(Clock::duration elapsed, double rate) {
  return static_cast<std::size_t>(std::chrono::duration<double>(elapsed).count() * rate);
}

std::string RandomBytes(std::size_t size) {
  std::mt19937 random(21);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// A package (not an archive, so it fails to unpack) served at 250 KB/s: the line shows that speed and a
// time left that never rises; the unpacking failure's message hides it; once the package is asked
// for again the message goes and the line stays hidden until the new download's speed is known.
TEST_F(SpeedLine, ASteadyDownloadShowsItsSpeedAndATimeLeftThatCountsDown) {
  constexpr double kRate = 250'000;
  useDisk(scratch_ / "disk");
  const std::string package = RandomBytes(1'200'000);
  testing_support::HttpTestServer service;
  std::atomic<int> asked{0};
  std::atomic<bool> answerAgain{false};
  service.Post("/api/Package/getVantuPackage", [&](const httplib::Request&, httplib::Response& response) {
    // Asked again after the failed unpacking, it answers when the test says, so that the message
    // stays up until then.
    if (asked++ > 0)
      while (!answerAgain)
        if (service.pause(std::chrono::milliseconds(5))) return;  // the server stops
    response.set_content(PackageAnswer(service.url("/full.7z")), "application/json");
  });
  service.Get("/full.7z", [&](const httplib::Request&, httplib::Response& response) {
    struct Pace {
      Clock::time_point begin;
      std::size_t first = 0;
      bool started = false;
    };
    auto pace = std::make_shared<Pace>();
    response.set_content_provider(package.size(), "application/octet-stream",
                                  [&, pace](size_t offset, size_t length, httplib::DataSink& sink) {
                                    if (!pace->started) *pace = {Clock::now(), offset, true};
                                    const size_t piece = std::min<size_t>(length, kRate / 20);
                                    if (!sink.write(package.data() + offset, piece)) return false;
                                    // Paced on a fixed schedule: a late piece is followed at once.
                                    while (DueBy(Clock::now() - pace->begin, kRate) < offset + piece - pace->first)
                                      if (service.pause(std::chrono::milliseconds(5))) return false;  // stopping
                                    return true;
                                  });
  });
  service.start();
  start(service.url(""));
  EXPECT_EQ(speedLine(), "") << "nothing is shown before the download starts";

  std::vector<std::string> lines;
  ASSERT_TRUE(serveUntil([&] {
    if (!speedLine().empty() && (lines.empty() || lines.back() != speedLine())) lines.push_back(speedLine());
    return message() == kUnpackFailed;
  })) << message();
  EXPECT_EQ(speedLine(), "") << "hidden under the message";

  ASSERT_GE(lines.size(), 4u);
  long long lastLeft = -1;
  for (const std::string& line : lines) {
    const ReadLine read = Parse(line);
    EXPECT_NEAR(read.bytesPerSecond, kRate, kRate * 0.3) << line;
    if (read.secondsLeft < 0) continue;
    EXPECT_LE(read.secondsLeft, 5) << line;
    if (lastLeft >= 0) {
      EXPECT_LE(read.secondsLeft, lastLeft) << "the time left rose: " << line;
    }
    lastLeft = read.secondsLeft;
  }
  EXPECT_GE(lastLeft, 0) << "a time left was shown";

  answerAgain = true;
  ASSERT_TRUE(serveUntil([&] { return message() == kNormalText; })) << message();
  EXPECT_EQ(speedLine(), "") << "the next download's speed is not known yet";
}

// The pipeline's reports made on the test's thread, between the window's messages, at fixed rates
// on the clock: a resumed download, a failed attempt and the next one, then unpacking.
TEST_F(SpeedLine, AMessageHidesTheLineAndUnpackingCountsUnpackedBytes) {
  constexpr double kDownloadRate = 2e6, kUnpackRate = 100e6;
  constexpr double kHeld = 40e6, kPackage = 100e6, kUnpacked = 4e9;
  useDisk(scratch_ / "disk");
  testing_support::HttpTestServer service;  // asked for the package, it answers once the test is over
  service.Post("/api/Package/getVantuPackage",
               [&](const httplib::Request&, httplib::Response&) { service.pause(std::chrono::minutes(5)); });
  service.start();
  QeldGameLauncherVantu& launcher = start(service.url(""));

  double done = kHeld;
  Clock::time_point from = Clock::now();
  double fromBytes = kHeld;
  const auto downloading = [&] {
    done = fromBytes + static_cast<double>(DueBy(Clock::now() - from, kDownloadRate));
    launcher.OnDownloadProgress(done / kPackage * 100, kPackage, done, 0);
  };
  launcher.OnDownloadStart(static_cast<std::int64_t>(kHeld), static_cast<std::int64_t>(kPackage));
  ASSERT_TRUE(serveUntil([&] { return downloading(), !speedLine().empty(); }));
  // The 40 MB held are no speed; 60 MB are left at 2 MB/s.
  ReadLine read = Parse(speedLine());
  EXPECT_NEAR(read.bytesPerSecond, kDownloadRate, kDownloadRate * 0.2) << speedLine();
  EXPECT_GE(read.secondsLeft, 25) << speedLine();
  EXPECT_LE(read.secondsLeft, 40) << speedLine();

  const std::string before = speedLine();
  launcher.OnDownloadFail({HobraSdk::DownloadProblem::Unreachable, 0, "", std::chrono::seconds(2)});
  ASSERT_TRUE(serveUntil([&] { return message() == "서버에 연결할 수 없습니다."; })) << message();
  EXPECT_EQ(speedLine(), "") << "never both texts at once";
  EXPECT_EQ(retry(), "2초 후 다시 시도합니다.");
  // The next attempt goes on from the bytes held: the message goes, the line comes back.
  from = Clock::now();
  fromBytes = done;
  ASSERT_TRUE(serveUntil([&] { return downloading(), message() == kNormalText && !speedLine().empty(); }));
  EXPECT_EQ(retry(), "");
  EXPECT_NEAR(Parse(speedLine()).bytesPerSecond, kDownloadRate, kDownloadRate * 0.5)
      << speedLine() << " after " << before;

  // Unpacking: a new transfer, whose speed counts the bytes unpacked.
  from = Clock::now();
  launcher.OnUnzipTotal(static_cast<std::uint64_t>(kUnpacked));
  ASSERT_TRUE(serveUntil([&] { return speedLine().empty(); })) << "the download's speed went with it";
  ASSERT_TRUE(serveUntil([&] {
    launcher.OnUnzipProgress(static_cast<double>(DueBy(Clock::now() - from, kUnpackRate)) / kUnpacked);
    return !speedLine().empty();
  }));
  read = Parse(speedLine());
  EXPECT_NEAR(read.bytesPerSecond, kUnpackRate, kUnpackRate * 0.2) << speedLine();
  EXPECT_GE(read.secondsLeft, 30) << speedLine();  // 3.9 GB left

  launcher.OnUnzipFail(L"/nonexistent/qeld.cache", "");
  ASSERT_TRUE(serveUntil([&] { return message() == kUnpackFailed; })) << message();
  EXPECT_EQ(speedLine(), "");
}

}  // namespace
