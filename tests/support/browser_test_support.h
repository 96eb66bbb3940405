// Helpers for the browser tests: a private browser profile and home, a page server on loopback,
// and waiting for a condition (eventually).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "tests/support/http_test_server.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/waitable_log.h"

namespace browser_test {

// Every browser a test starts keeps its profile (XDG_CACHE_HOME) and its home folder (where an
// unmanaged download would land) in one scratch folder.
class PrivateHome : public ::testing::Environment {
 public:
  void SetUp() override {
    scratch_ = std::make_unique<testing_support::ScratchDir>();
    cache_ = std::make_unique<testing_support::ScopedEnv>("XDG_CACHE_HOME", (scratch_->path() / "cache").string());
    home_ = std::make_unique<testing_support::ScopedEnv>("HOME", (scratch_->path() / "home").string());
  }
  static std::filesystem::path Root() { return instance->scratch_->path(); }
  static inline PrivateHome* instance = nullptr;

 private:
  std::unique_ptr<testing_support::ScratchDir> scratch_;
  std::unique_ptr<testing_support::ScopedEnv> cache_, home_;
};

inline const bool kPrivateHomeRegistered = [] {
  PrivateHome::instance = new PrivateHome;
  ::testing::AddGlobalTestEnvironment(PrivateHome::instance);
  return true;
}();

// Serves fixed pages on 127.0.0.1 at an ephemeral port and counts the requests per path.
class PageServer {
 public:
  PageServer() {
    http_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      auto it = pages_.find(request.path);
      if (it == pages_.end()) {
        response.status = 404;
        response.set_content("<html><body>missing</body></html>", "text/html");
        return;
      }
      for (const auto& [name, value] : it->second.headers) response.set_header(name, value);
      response.set_content(it->second.body, it->second.type);
    });
    http_.start();
  }

  void Add(const std::string& path, std::string body, std::string type = "text/html; charset=utf-8",
           std::map<std::string, std::string> headers = {}) {
    std::lock_guard lock(mutex_);
    pages_[path] = {std::move(body), std::move(type), std::move(headers)};
  }
  std::string Url(const std::string& path) const { return http_.url(path); }
  int Hits(const std::string& path) const {
    int hits = 0;
    for (const auto& request : http_.requests()) hits += request.path == path;
    return hits;
  }

 private:
  struct Page {
    std::string body, type;
    std::map<std::string, std::string> headers;
  };
  std::mutex mutex_;
  std::map<std::string, Page> pages_;
  testing_support::HttpTestServer http_;  // last: stops before the pages go
};

using testing_support::eventually;

}  // namespace browser_test
