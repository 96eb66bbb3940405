// The downloader against a CDN as real ones serve archives: nginx over HTTPS with HTTP/2, behind
// an http portal that redirects to it, with certificates from authorities the test makes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "sdk/download_tool.h"
#include "tests/support/http_test_server.h"
#include "tests/support/nginx_server.h"
#include "tests/support/random_bytes.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_certificates.h"
#include "tests/support/waitable_log.h"

namespace {

namespace fs = std::filesystem;
using HobraSdk::DownloadFailure;
using HobraSdk::DownloadProblem;
using testing_support::HttpTestServer;
using testing_support::NginxOptions;
using testing_support::NginxServer;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::TestCertificateAuthority;
using testing_support::WaitableLog;

// Three authorities: the one SSL_CERT_FILE names, the one in the folder SSL_CERT_DIR names, and
// one nobody trusts. The variables are set once, before any thread of the test process runs.
class Authorities : public testing::Environment {
 public:
  void SetUp() override {
    byFile = std::make_unique<TestCertificateAuthority>(folder / "by-file");
    byFolder = std::make_unique<TestCertificateAuthority>(folder / "by-folder");
    untrusted = std::make_unique<TestCertificateAuthority>(folder / "untrusted");
    setenv("SSL_CERT_FILE", byFile->caFile().c_str(), 1);
    setenv("SSL_CERT_DIR", byFolder->hashedFolder().c_str(), 1);
  }

  ScratchDir folder;
  std::unique_ptr<TestCertificateAuthority> byFile, byFolder, untrusted;
};

Authorities* const authorities = static_cast<Authorities*>(testing::AddGlobalTestEnvironment(new Authorities));

using testing_support::RandomBytes;

// What the callbacks received. Shared with the worker, which may outlive the test.
struct Events {
  WaitableLog<std::int64_t> starts;  // the local size at each attempt
  WaitableLog<double> progress;      // bytes done
  WaitableLog<std::string> done;
  WaitableLog<DownloadFailure> failures;
  // Once this many failures were reported the worker stays in the callback for good, so that it
  // asks no later test's server.
  std::size_t parkAfterFailures = 1000;
};

HobraSdk::DownloadTool recordingTool(const std::shared_ptr<Events>& events) {
  HobraSdk::DownloadTool tool;
  tool.startCallback = [events](std::int64_t local, std::int64_t) { events->starts.add(local); };
  tool.progressCallback = [events](double, double, double done, double) { events->progress.add(done); };
  tool.doneCallback = [events](std::string path) { events->done.add(std::move(path)); };
  tool.failCallback = [events](const DownloadFailure& failure) {
    events->failures.add(failure);
    if (events->failures.values().size() >= events->parkAfterFailures)
      for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  };
  return tool;
}

// An archive on an nginx CDN, and an http portal whose /archive.7z redirects there.
class CdnTest : public testing::Test {
 protected:
  void serve(const TestCertificateAuthority& authority, std::size_t size, const std::string& directives = "") {
    archive = RandomBytes(size, static_cast<unsigned>(size));
    scratch.write("www/archive.7z", archive);
    cdn = std::make_unique<NginxServer>(scratch / "nginx",
                                        NginxOptions{scratch / "www", authority.issue("cdn"), directives});
    portal.Get("/archive.7z", [this](const httplib::Request&, httplib::Response& response) {
      response.status = 302;
      response.set_header("Location", cdn->url("/archive.7z"));
    });
    portal.start();
  }

  std::string target() const { return (scratch / "qeld.cache").string(); }

  ScratchDir scratch;
  std::string archive;
  std::unique_ptr<NginxServer> cdn;
  HttpTestServer portal;
  std::shared_ptr<Events> events = std::make_shared<Events>();
};

// The portal's redirect to https is followed; the CDN's certificate is verified against the
// authority that SSL_CERT_FILE names, or the one in the folder SSL_CERT_DIR names; the archive
// comes over HTTP/2 and is byte-identical.
class TrustedCdnTest : public CdnTest, public testing::WithParamInterface<std::string> {};

TEST_P(TrustedCdnTest, ThePortalsRedirectLeadsToAVerifiedHttp2Cdn) {
  serve(GetParam() == "SSL_CERT_FILE" ? *authorities->byFile : *authorities->byFolder, 2 << 20);

  recordingTool(events).start(portal.url("/archive.7z"), target());
  ASSERT_TRUE(events->done.waitForCount(1)) << "the download did not finish";

  EXPECT_TRUE(ReadFile(target()) == archive) << "the downloaded file differs from the archive";
  for (const auto& failure : events->failures.values()) ADD_FAILURE() << "reported: " << failure.detail;
  // The probe and the attempt, both over HTTP/2.
  EXPECT_EQ(cdn->accessLog(),
            (std::vector<std::string>{"GET /archive.7z HTTP/2.0 range=- 200", "GET /archive.7z HTTP/2.0 range=- 200"}));
}

INSTANTIATE_TEST_SUITE_P(TrustedThrough, TrustedCdnTest, testing::Values("SSL_CERT_FILE", "SSL_CERT_DIR"));

// A CDN whose certificate no trusted authority signed: reported as a certificate problem, retried,
// and nothing written.
TEST_F(CdnTest, AnUntrustedCertificateIsReportedAndNothingIsWritten) {
  serve(*authorities->untrusted, 1000);
  events->parkAfterFailures = 2;

  recordingTool(events).start(portal.url("/archive.7z"), target());
  ASSERT_TRUE(events->failures.waitForCount(2)) << "the probe was not repeated";

  for (const auto& failure : events->failures.values()) {
    EXPECT_EQ(failure.problem, DownloadProblem::Certificate);
    EXPECT_FALSE(failure.detail.empty());
  }
  EXPECT_EQ(events->failures.values()[1].retryIn.count(), 4);
  EXPECT_FALSE(fs::exists(target()));
  EXPECT_TRUE(events->starts.values().empty());
  EXPECT_TRUE(cdn->accessLog().empty());  // the handshake failed before any request
}

// The CDN goes down part-way through the download and comes back: the downloader reports it
// unreachable meanwhile, then resumes by range through the portal and ends byte-identical.
TEST_F(CdnTest, ACdnRestartedMidDownloadIsResumed) {
  serve(*authorities->byFile, 1 << 20, "limit_rate 256k;");

  recordingTool(events).start(portal.url("/archive.7z"), target());
  ASSERT_TRUE(
      events->progress.waitUntil([](const std::vector<double>& done) { return !done.empty() && done.back() > 0; }));
  cdn->stop();
  ASSERT_TRUE(events->failures.waitForCount(1)) << "the stopped CDN was not reported";
  EXPECT_EQ(events->failures.values().front().problem, DownloadProblem::Unreachable);
  ASSERT_TRUE(cdn->start());
  ASSERT_TRUE(events->done.waitForCount(1)) << "the download did not finish";

  EXPECT_TRUE(ReadFile(target()) == archive) << "the downloaded file differs from the archive";
  const auto starts = events->starts.values();
  ASSERT_GE(starts.size(), 2u);
  EXPECT_GT(starts.back(), 0);
  const std::string resumed = "range=bytes=" + std::to_string(starts.back()) + "-";
  EXPECT_NE(cdn->accessLog().back().find(resumed), std::string::npos) << cdn->accessLog().back();
  EXPECT_GE(portal.requests().size(), 3u);  // every attempt asked the portal again
}

}  // namespace
