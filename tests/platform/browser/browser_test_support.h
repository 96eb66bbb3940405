// Helpers for the browser tests: a private browser profile and home, a page server on loopback,
// and waiting for a condition.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/scratch_dir.h"

namespace browser_test {

using namespace std::chrono_literals;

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
    server_.set_keep_alive_max_count(1);  // no idle connection holds up stop()
    server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      ++hits_[request.path];
      auto it = pages_.find(request.path);
      if (it == pages_.end()) {
        response.status = 404;
        response.set_content("<html><body>missing</body></html>", "text/html");
        return;
      }
      for (const auto& [name, value] : it->second.headers) response.set_header(name, value);
      response.set_content(it->second.body, it->second.type);
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~PageServer() {
    server_.stop();
    thread_.join();
  }

  void Add(const std::string& path, std::string body, std::string type = "text/html; charset=utf-8",
           std::map<std::string, std::string> headers = {}) {
    std::lock_guard lock(mutex_);
    pages_[path] = {std::move(body), std::move(type), std::move(headers)};
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int Hits(const std::string& path) {
    std::lock_guard lock(mutex_);
    return hits_[path];
  }

 private:
  struct Page {
    std::string body, type;
    std::map<std::string, std::string> headers;
  };
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, Page> pages_;
  std::map<std::string, int> hits_;
};

// Waits (generously: the machine may be loaded) until `condition` holds.
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 30s) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

}  // namespace browser_test
