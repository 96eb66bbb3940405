// The launcher's own requests take the player's proxy: the package query and an https download
// through a real http proxy (tinyproxy), downloads through a real socks5 proxy (microsocks), and
// the hosts no_proxy lists go direct.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sdk/api.h"
#include "tests/support/file_route.h"
#include "tests/support/http_test_server.h"
#include "tests/support/nginx_server.h"
#include "tests/support/process_lifetime.h"
#include "tests/support/proxy_servers.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_certificates.h"
#include "tests/support/waitable_log.h"

namespace {

using testing_support::HttpTestServer;
using testing_support::Microsocks;
using testing_support::ProxyEnvironment;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::Tinyproxy;
using testing_support::WaitableLog;

const std::string kArchive(300 * 1024, 'q');

// Downloads url to target with Api::downloadFile and waits for the end; a failure it reports is
// a test failure.
void Download(const std::string& url, const std::filesystem::path& target) {
  // Shared with the worker, which may outlive the test.
  auto outcome = std::make_shared<WaitableLog<std::string>>();
  HobraSdk::Api::downloadFile(
      url, target.string(), [](std::int64_t, std::int64_t) {}, [](double, double, double, double) {},
      [outcome](std::string) { outcome->add("done"); },
      [outcome](const HobraSdk::DownloadFailure& failure) {
        outcome->add("failed: " + failure.detail);
        // Park the worker rather than retry: a wrong road is reported, never taken later.
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
      });
  ASSERT_TRUE(outcome->waitForCount(1)) << url;
  EXPECT_EQ(outcome->values().front(), "done") << url;
  EXPECT_TRUE(ReadFile(target) == kArchive) << url << ": the downloaded file differs";
}

// A package file server on 127.0.0.1 that knows every peer address it was asked from.
class FileServer {
 public:
  explicit FileServer(const ScratchDir& scratch) {
    scratch.write("archive.7z", kArchive);
    testing_support::serveFile(http_, "/archive.7z", scratch / "archive.7z");
    http_.start();
  }
  std::string url(const std::string& host = "127.0.0.1") const {
    return "http://" + host + ":" + std::to_string(http_.port()) + "/archive.7z";
  }
  std::size_t requestCount() const { return http_.requests().size(); }
  std::vector<std::string> peers() const {
    std::vector<std::string> peers;
    for (const auto& request : http_.requests()) peers.push_back(request.remoteAddress);
    return peers;
  }

 private:
  HttpTestServer http_;
};

TEST(HttpProxy, ThePackageQueryPassesIt) {
  ScratchDir scratch;
  HttpTestServer service;
  service.Post("/api/Package/getVantuPackage", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(
        R"({"code":0,"msg":"","data":{"package_link":"http://127.0.0.1/full.7z","update_package_link":"",)"
        R"("version":"3","version_name":"1.0.3","is_allow_update":"0"}})",
        "application/json");
  });
  service.start();
  Tinyproxy proxy(scratch / "tinyproxy");
  ProxyEnvironment environment({{"http_proxy", proxy.url()}});

  auto* api = testing_support::KeptForTheProcess(new HobraSdk::Api(service.url("")));
  auto versions = std::make_shared<WaitableLog<std::string>>();
  api->m_GetPackSuccCallBack = [versions](std::string version, bool, std::string, std::string) {
    versions->add(version);
  };
  api->m_GetPackFailCallBack = [versions](std::string message) { versions->add("failed: " + message); };
  api->getVantuGamePackage();
  ASSERT_TRUE(versions->waitForCount(1));

  EXPECT_EQ(versions->values(), std::vector<std::string>{"1.0.3"});
  EXPECT_EQ(proxy.requests(),
            std::vector<std::string>{"POST " + service.url("/api/Package/getVantuPackage") + " HTTP/1.1"});
}

// An https package on nginx is fetched through the proxy's CONNECT tunnel, its certificate
// verified end to end.
TEST(HttpProxy, AnHttpsDownloadTunnelsThroughIt) {
  ScratchDir scratch;
  testing_support::TestCertificateAuthority authority(scratch / "authority");
  testing_support::ScopedEnv trust("SSL_CERT_FILE", authority.caFile().string());
  scratch.write("www/archive.7z", kArchive);
  testing_support::NginxServer cdn(scratch / "nginx", {scratch / "www", authority.issue("cdn"), ""});
  Tinyproxy proxy(scratch / "tinyproxy");
  ProxyEnvironment environment({{"https_proxy", proxy.url()}});

  Download(cdn.url("/archive.7z"), scratch / "qeld.cache");

  const auto requests = proxy.requests();
  ASSERT_FALSE(requests.empty());
  for (const auto& request : requests)
    EXPECT_EQ(request, "CONNECT 127.0.0.1:" + std::to_string(cdn.port()) + " HTTP/1.1");
  EXPECT_FALSE(cdn.accessLog().empty());
}

// all_proxy with socks5 (names resolved by the launcher) and socks5h (by the proxy).
class Socks5Proxy : public testing::TestWithParam<std::string> {};

TEST_P(Socks5Proxy, TheDownloadPassesIt) {
  ScratchDir scratch;
  FileServer server(scratch);
  Microsocks proxy;
  ProxyEnvironment environment({{"all_proxy", proxy.url(GetParam())}});

  Download(server.url(), scratch / "qeld.cache");

  const auto peers = server.peers();
  ASSERT_FALSE(peers.empty());
  for (const auto& peer : peers) EXPECT_EQ(peer, testing_support::kSocksOutgoingAddress);
}

INSTANTIATE_TEST_SUITE_P(Schemes, Socks5Proxy, testing::Values("socks5", "socks5h"));

// With a proxy set, no_proxy decides per host; loopback hosts take the proxy unless listed.
TEST(NoProxy, ListedHostsGoDirect) {
  struct Case {
    std::string noProxy;
    std::string host;
    bool direct;
  } cases[] = {
      {"", "127.0.0.1", false},           {"", "localhost", false},
      {"localhost", "localhost", true},   {"localhost", "127.0.0.1", false},
      {".LOCALHOST.", "localhost", true}, {"example.com 127.0.0.0/8", "127.0.0.1", true},
      {"127.0.0.2", "127.0.0.1", false},  {"*", "127.0.0.1", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("no_proxy=" + c.noProxy + " host=" + c.host);
    ScratchDir scratch;
    FileServer server(scratch);
    Tinyproxy proxy(scratch / "tinyproxy");
    ProxyEnvironment environment({{"http_proxy", proxy.url()}, {"no_proxy", c.noProxy}});

    Download(server.url(c.host), scratch / "qeld.cache");

    const std::vector<std::string> passed(c.direct ? 0 : server.requestCount(),
                                          "GET " + server.url(c.host) + " HTTP/1.1");
    EXPECT_EQ(proxy.requests(), passed);
  }
}

}  // namespace
