// Helpers for the web windows' tests: a private 2560x1440 X server, a private browser profile,
// the packaged skin opened from resources/, a recording stand-in for the system browser, and a
// loopback site whose pages report back with POST /report.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/browser_test_support.h"
#include "tests/support/http_test_server.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/skin_fixtures.h"
#include "tests/support/waitable_log.h"
#include "tests/support/xvfb_server.h"
#include "tests/ui/window_testing.h"
#include "ui/skin/skin_source.h"

namespace web_testing {

inline constexpr const char* kDevice = "3f2a9c4e-1b7d-4e8a-9c0f-5d6e7a8b9c01";

// The X server, the skin package and the system browser's stand-in, for the whole test program.
class WebWindowEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    display_ = std::make_unique<testing_support::XvfbServer>("2560x1440x24");
    scratch_ = std::make_unique<testing_support::ScratchDir>();
    skin_testing::OpenPackagedSkin();
    // The system browser: a script that records each address it is asked to open.
    opened_ = *scratch_ / "opened.txt";
    const auto opener =
        scratch_->write("opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened_.string() + "'\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    opener_ = std::make_unique<testing_support::ScopedEnv>("QELD_URL_OPENER", opener.string());
  }
  void TearDown() override {
    opener_.reset();
    scratch_.reset();
    display_.reset();
  }

  // Every address handed to the system browser so far, in order.
  static std::vector<std::string> OpenedAddresses() {
    std::vector<std::string> lines;
    std::ifstream in(instance->opened_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  static void ForgetOpenedAddresses() { std::filesystem::remove(instance->opened_); }

  static inline WebWindowEnvironment* instance = nullptr;

 private:
  std::unique_ptr<testing_support::XvfbServer> display_;
  std::unique_ptr<testing_support::ScratchDir> scratch_;
  std::unique_ptr<testing_support::ScopedEnv> opener_;
  std::filesystem::path opened_;
};

inline const bool kWebWindowEnvironmentRegistered = [] {
  WebWindowEnvironment::instance = new WebWindowEnvironment;
  ::testing::AddGlobalTestEnvironment(WebWindowEnvironment::instance);
  return true;
}();

// The script every test page starts with: report(text) posts the text to /report.
inline constexpr const char* kReportScript =
    "<script>function report(text) { return fetch('/report', {method: 'POST', body: String(text)}); }</script>";

// Pages on 127.0.0.1; each page body gets kReportScript in front. Bodies posted to /report are
// kept in arrival order.
class PageSite {
 public:
  PageSite() {
    http_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      const auto it = pages_.find(request.path);
      if (it == pages_.end()) {
        response.status = 404;
        return;
      }
      response.set_content(std::string("<!doctype html><meta charset=\"utf-8\">") + kReportScript + it->second,
                           "text/html; charset=utf-8");
    });
    http_.Post("/report", [this](const httplib::Request& request, httplib::Response& response) {
      reports_.add(request.body);
      response.set_content("ok", "text/plain");
    });
    http_.start();
  }

  void Add(const std::string& path, std::string body) {
    std::lock_guard lock(mutex_);
    pages_[path] = std::move(body);
  }
  std::string Url(const std::string& path) const { return http_.url(path); }
  int Hits(const std::string& path) const {
    int hits = 0;
    for (const auto& request : http_.requests()) hits += request.method == "GET" && request.path == path;
    return hits;
  }
  std::vector<std::string> Reports() const { return reports_.values(); }

  // Serves the calling thread's messages until `count` reports have come.
  bool PumpUntilReports(std::size_t count) const {
    return skin_testing::PumpUntil([&] { return reports_.values().size() >= count; }, testing_support::kPatience);
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::string> pages_;
  testing_support::WaitableLog<std::string> reports_;
  testing_support::HttpTestServer http_;  // last: stops before the pages go
};

// `text` as a JavaScript string literal.
inline std::string JsString(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  return out + "'";
}

inline POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Moves to a client point of the window, presses and releases the left button there.
inline void ClickAt(HWND hwnd, POINT at) {
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}

}  // namespace web_testing
