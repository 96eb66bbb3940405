// The embedded browser takes the player's proxy as the launcher's own requests do: pages load
// through a real http proxy (tinyproxy) and a real socks5 proxy (microsocks), loopback pages
// included, and the hosts no_proxy lists load direct.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/browser/browser.h"
#include "platform/browser/browser_process.h"
#include "platform/browser/page.h"
#include "tests/support/browser_test_support.h"
#include "tests/support/proxy_servers.h"

namespace {

using namespace platform::browser;
using testing_support::HttpTestServer;
using testing_support::Microsocks;
using testing_support::ProxyEnvironment;
using testing_support::ScratchDir;
using testing_support::Tinyproxy;

// One line per top document that loaded or failed.
class LoadLog : public PageEvents {
 public:
  void OnDocumentComplete(const std::string& url) override { lines.add("loaded " + url); }
  void OnNavigateError(const NavigationFailure& failure) override {
    if (failure.topFrame) lines.add("failed " + failure.url + " " + failure.errorText);
  }
  testing_support::WaitableLog<std::string> lines;
};

// A login page on 127.0.0.1 that knows every peer address it was asked from.
class LoginPageServer {
 public:
  LoginPageServer() {
    http_.Get(".*", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<html><body>login</body></html>", "text/html");
    });
    http_.start();
  }
  std::string url(const std::string& host, const std::string& path) const {
    return "http://" + host + ":" + std::to_string(http_.port()) + path;
  }
  // The peer address of each request for `path`.
  std::vector<std::string> peersOf(const std::string& path) const {
    std::vector<std::string> peers;
    for (const auto& request : http_.requests())
      if (request.path == path) peers.push_back(request.remoteAddress);
    return peers;
  }

 private:
  HttpTestServer http_;
};

// Starts a browser of its own, which reads the proxy variables now, and loads each address in turn
// in one page; a failed load is a test failure.
void LoadEach(const ScratchDir& scratch, const std::vector<std::string>& urls,
              const std::filesystem::path& binary = ChromiumPath()) {
  std::string error;
  auto browser = Browser::Launch(binary, scratch / "profile", error);
  ASSERT_TRUE(browser) << error;
  LoadLog log;
  auto page = Page::Create(browser, {}, &log, error);
  ASSERT_TRUE(page) << error;
  for (const auto& url : urls) {
    page->Navigate(url);
    ASSERT_TRUE(log.lines.waitUntil([&](const std::vector<std::string>& lines) {
      return !lines.empty() && lines.back().find(url) != std::string::npos;
    })) << url;
    EXPECT_EQ(log.lines.values().back(), "loaded " + url);
  }
}

TEST(BrowserProxy, PagesLoadThroughTheHttpProxyExceptNoProxyHosts) {
  ScratchDir scratch;
  LoginPageServer pages;
  Tinyproxy proxy(scratch / "tinyproxy");
  ProxyEnvironment environment({{"http_proxy", proxy.url()}, {"no_proxy", "localhost"}});

  LoadEach(scratch, {pages.url("127.0.0.1", "/login"), pages.url("localhost", "/listed")});

  EXPECT_EQ(pages.peersOf("/login").size(), 1u);
  EXPECT_EQ(pages.peersOf("/listed").size(), 1u);
  EXPECT_EQ(proxy.requests(), std::vector<std::string>{"GET " + pages.url("127.0.0.1", "/login") + " HTTP/1.1"});
}

TEST(BrowserProxy, PagesLoadThroughTheSocks5ProxyOfAllProxy) {
  ScratchDir scratch;
  LoginPageServer pages;
  Microsocks proxy;
  ProxyEnvironment environment({{"all_proxy", proxy.url("socks5h")}});

  LoadEach(scratch, {pages.url("127.0.0.1", "/login")});

  EXPECT_EQ(pages.peersOf("/login"), std::vector<std::string>{testing_support::kSocksOutgoingAddress});
}

// The browser left alone reads the environment by rules of its own and would take HTTP_PROXY,
// which libcurl ignores: it is told to go direct. The page's name is not a loopback one (the
// browser sends those direct by itself); the browser, started through a script, resolves it to
// 127.0.0.1, and the stand-in proxy only records what reaches it, so no name is looked up.
TEST(BrowserProxy, AProxyLibcurlIgnoresIsIgnoredToo) {
  ScratchDir scratch;
  LoginPageServer pages;
  HttpTestServer proxy;
  proxy.Get(".*", [](const httplib::Request&, httplib::Response& response) { response.status = 502; });
  proxy.start();
  ProxyEnvironment environment({{"HTTP_PROXY", proxy.url("")}});
  const auto binary = scratch.write("bin/" + ChromiumPath().filename().string(),
                                    "#!/bin/sh\nexec '" + ChromiumPath().string() +
                                        "' --host-resolver-rules='MAP login.qeld.test 127.0.0.1' \"$@\"\n");
  std::filesystem::permissions(binary, std::filesystem::perms::owner_all);

  LoadEach(scratch, {pages.url("login.qeld.test", "/login")}, binary);

  EXPECT_EQ(pages.peersOf("/login").size(), 1u);
  EXPECT_TRUE(proxy.requests().empty());
}

}  // namespace
