// The player is told on the main window, on a private X server, against real servers on loopback:
// a package service that cannot be reached, that answers an error page or says no, then answers
// well; a package link that is refused or whose port is closed; a disk that fills up. The texts are
// read from the label controls; each shown message is also a "shown: " debug line. The bar keeps
// the bytes the file really holds through a failure, and the message goes once bytes flow again.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "tests/support/http_test_server.h"
#include "tests/support/nginx_server.h"
#include "tests/support/small_disk.h"
#include "tests/support/test_certificates.h"
// Last: it brings in Xlib.
#include "tests/app/on_main_window.h"

namespace {

using told_testing::kNormalText;
using told_testing::PackageAnswer;
using PlayerTold = told_testing::OnMainWindow;

TEST_F(PlayerTold, UnreachableServiceIsAskedAgainAfterLongerWaits) {
  useDisk(scratch_ / "disk");
  start(testing_support::closedLoopbackUrl(""));
  ASSERT_TRUE(shows("서버에 연결할 수 없습니다.", "2초 후 다시 시도합니다.")) << message();
  EXPECT_TRUE(capture_.contains("shown: 서버에 연결할 수 없습니다. 2초 후 다시 시도합니다."));
  // The launcher asks again by itself; the next failure waits twice as long.
  ASSERT_TRUE(shows("서버에 연결할 수 없습니다.", "4초 후 다시 시도합니다.")) << retry();
  EXPECT_TRUE(capture_.contains("shown: 서버에 연결할 수 없습니다. 4초 후 다시 시도합니다."));
  EXPECT_EQ(queries(), 2);
  // The wait counted down each second on the window, and said when it was trying.
  EXPECT_TRUE(retriesSeen_.contains("1초 후 다시 시도합니다."));
  EXPECT_TRUE(retriesSeen_.contains("다시 시도하는 중입니다."));
  ASSERT_TRUE(serveUntil([&] { return retry() == "3초 후 다시 시도합니다."; }));
  EXPECT_EQ(message(), "서버에 연결할 수 없습니다.");
}

// An error page, then a refusal in the service's words, then a good answer: the pipeline goes on
// to the download, whose refused package is told in turn.
TEST_F(PlayerTold, ServiceTroubleIsToldUntilItAnswersWell) {
  useDisk(scratch_ / "disk");
  testing_support::HttpTestServer service;
  std::atomic<int> asked{0};
  service.Post("/api/Package/getVantuPackage", [&](const httplib::Request&, httplib::Response& response) {
    switch (asked++) {
      case 0:
        response.status = 503;
        response.set_content("<html><body><h1>503 Service Unavailable</h1></body></html>", "text/html");
        break;
      case 1: response.set_content(R"({"code":1,"msg":"游戏维护中","data":{}})", "application/json"); break;
      default: response.set_content(PackageAnswer(service.url("/missing.7z")), "application/json");
    }
  });
  service.start();
  start(service.url(""));

  ASSERT_TRUE(shows("서버의 응답을 읽을 수 없습니다.", "2초 후 다시 시도합니다.")) << message();
  ASSERT_TRUE(shows("서버 오류: 游戏维护中", "4초 후 다시 시도합니다.")) << message();
  ASSERT_TRUE(shows("서버가 파일을 거부했습니다 (HTTP 404).", "2초 후 다시 시도합니다.")) << message();
  EXPECT_EQ(asked, 3);
  EXPECT_TRUE(capture_.contains("OnGetGameSuccCallback~~~"));
  for (const char* line : {"shown: 서버의 응답을 읽을 수 없습니다. 2초 후 다시 시도합니다.",
                           "shown: 서버 오류: 游戏维护中 4초 후 다시 시도합니다.",
                           "shown: 서버가 파일을 거부했습니다 (HTTP 404). 2초 후 다시 시도합니다."})
    EXPECT_TRUE(capture_.contains(line)) << line;
  // The download retries by itself: its waits grow and the launcher does not ask for the package again.
  ASSERT_TRUE(shows("서버가 파일을 거부했습니다 (HTTP 404).", "4초 후 다시 시도합니다.")) << retry();
  EXPECT_EQ(queries(), 3);
}

TEST_F(PlayerTold, PackageOnAClosedPortIsTold) {
  useDisk(scratch_ / "disk");
  testing_support::HttpTestServer service;
  const std::string link = testing_support::closedLoopbackUrl("/full.7z");
  service.Post("/api/Package/getVantuPackage", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content(PackageAnswer(link), "application/json");
  });
  service.start();
  start(service.url(""));
  ASSERT_TRUE(shows("서버에 연결할 수 없습니다.", "2초 후 다시 시도합니다.")) << message();
  EXPECT_TRUE(capture_.contains("shown: 서버에 연결할 수 없습니다. 2초 후 다시 시도합니다."));
  EXPECT_EQ(queries(), 1);
}

// A package on an HTTPS server whose certificate no trusted authority issued, and a package link
// that redirects to a local file: each is told, and the download tries again by itself.
TEST_F(PlayerTold, UntrustedCertificateAndForbiddenRedirectAreTold) {
  useDisk(scratch_ / "disk");
  const testing_support::TestCertificateAuthority trusted(scratch_ / "trusted");
  const testing_support::TestCertificateAuthority untrusted(scratch_ / "untrusted");
  testing_support::ScopedEnv trust("SSL_CERT_FILE", trusted.caFile().string());
  scratch_.write("www/full.7z", std::string(4096, 'x'));
  testing_support::NginxServer cdn(scratch_ / "nginx", {scratch_ / "www", untrusted.issue("cdn"), ""});
  testing_support::HttpTestServer portal;
  portal.Get("/full.7z", [](const httplib::Request&, httplib::Response& response) {
    response.status = 302;
    response.set_header("Location", "file:///etc/passwd");
  });
  portal.start();

  struct Case {
    std::string link, shown;
  } cases[] = {
      {cdn.url("/full.7z"), "서버 인증서를 확인할 수 없습니다."},
      {portal.url("/full.7z"), "다운로드 주소가 올바르지 않습니다."},
  };
  for (const Case& c : cases) {
    testing_support::HttpTestServer service;
    service.Post("/api/Package/getVantuPackage", [&](const httplib::Request&, httplib::Response& response) {
      response.set_content(PackageAnswer(c.link), "application/json");
    });
    service.start();
    start(service.url(""));
    EXPECT_TRUE(shows(c.shown, "2초 후 다시 시도합니다.")) << c.link << ": " << message();
    EXPECT_TRUE(capture_.contains("shown: " + c.shown + " 2초 후 다시 시도합니다.")) << c.link;
    EXPECT_FALSE(std::filesystem::exists(scratch_ / "disk/qeld_vantu/qeld.cache") &&
                 std::filesystem::file_size(scratch_ / "disk/qeld_vantu/qeld.cache") > 0)
        << "no byte of a refused answer is kept";
  }
}

// A partial file holds 37 % when the server starts refusing ranges: the bar shows those bytes at
// the attempt's start and keeps them through the failure; when the server sends again the message
// goes and the label says what it said before.
TEST_F(PlayerTold, TheBarKeepsTheBytesHeldAndTheMessageGoesWhenBytesFlow) {
  useDisk(scratch_ / "disk");
  const std::string archive(1000, 'a');
  scratch_.write("disk/qeld_vantu/qeld.cache", archive.substr(0, 370));
  testing_support::HttpTestServer service;
  std::atomic<bool> refusing{true};
  service.Post("/api/Package/getVantuPackage", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content(PackageAnswer(service.url("/full.7z")), "application/json");
  });
  service.Get("/full.7z", [&](const httplib::Request& request, httplib::Response& response) {
    if (!request.has_header("Range")) {  // the size probe
      response.set_content(archive, "application/octet-stream");
      return;
    }
    if (refusing) {
      response.status = 503;
      return;
    }
    // Some of what is asked for, then the answer waits (the test ends it).
    response.set_content_provider(archive.size(), "application/octet-stream",
                                  [&](size_t offset, size_t, httplib::DataSink& sink) {
                                    sink.write(archive.data() + offset, 130);
                                    service.pause(std::chrono::seconds(60));
                                    return false;
                                  });
  });
  service.start();
  start(service.url(""));

  ASSERT_TRUE(shows("서버가 파일을 거부했습니다 (HTTP 503).", "2초 후 다시 시도합니다.")) << message();
  EXPECT_TRUE(capture_.contains("OnDownloadStart, localFileLength = 370, fileTotalLength = 1000"));
  EXPECT_EQ(platform::ToUtf8(percent_->GetText()), "37%");
  EXPECT_EQ(bar_->GetValue(), 37);

  refusing = false;
  ASSERT_TRUE(serveUntil([&] { return message() == kNormalText; })) << message();
  EXPECT_EQ(retry(), "");
  // 370 held and 130 received.
  ASSERT_TRUE(serveUntil([&] { return platform::ToUtf8(percent_->GetText()) == "50%"; })) << bar_->GetValue();
  EXPECT_EQ(bar_->GetValue(), 50);
  service.resumePaused();
}

// A disk too small for the package (its bytes and as many again to unpack them): said before a
// byte is written, with how much is needed and free, and the download starts by itself once there
// is room. The player's speed cap from the settings file reaches the downloader.
TEST_F(PlayerTold, AShortDiskIsToldBeforeAByteIsWrittenAndTheDownloadStartsOnceThereIsRoom) {
  testing_support::SmallDisk disk;
  std::string why;
  if (!disk.mount(scratch_ / "disk", 640 * 1024, why)) GTEST_SKIP() << why;
  useDisk(scratch_ / "disk");
  scratch_.write("data/QELD_VANTU/data.cof", "download_limit_kbps=80000\n");
  const std::string archive(512 * 1000, 'z');
  testing_support::HttpTestServer service;
  std::atomic<bool> pauseAfterRoom{false};
  service.Post("/api/Package/getVantuPackage", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content(PackageAnswer(service.url("/full.7z")), "application/json");
  });
  service.Get("/full.7z", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content_provider(archive.size(), "application/octet-stream",
                                  [&](size_t offset, size_t length, httplib::DataSink& sink) {
                                    const size_t piece = std::min<size_t>(length, 16 * 1024);
                                    if (!sink.write(archive.data() + offset, piece)) return false;
                                    if (pauseAfterRoom) service.pause(std::chrono::seconds(60));
                                    return true;
                                  });
  });
  service.start();
  start(service.url(""));

  ASSERT_TRUE(serveUntil([&] { return message().starts_with("디스크 공간이 부족합니다. 필요: 1.0 MB, 남은 공간: "); }))
      << message();
  EXPECT_EQ(retry(), "공간이 확보되면 자동으로 계속합니다.");
  EXPECT_EQ(linesStarting("shown: 디스크 공간이 부족합니다. 필요: 1.0 MB, 남은 공간: "), 1);
  EXPECT_EQ(linesStarting("磁盘空间不足，需要：1024000，可用："), 1);
  EXPECT_TRUE(capture_.contains("下载限速：10000000 B/s"));
  EXPECT_EQ(bar_->GetValue(), 0);
  EXPECT_FALSE(std::filesystem::exists(scratch_ / "disk/qeld_vantu/qeld.cache")) << "a byte was written";

  pauseAfterRoom = true;
  ASSERT_TRUE(disk.resize(4 * 1024 * 1024));
  ASSERT_TRUE(serveUntil([&] { return message() == kNormalText; })) << message();
  EXPECT_EQ(retry(), "");
  ASSERT_TRUE(serveUntil([&] { return bar_->GetValue() > 0; }));
  service.resumePaused();
}

}  // namespace
