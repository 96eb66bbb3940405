// A fixture for tests of what the player reads on the main window: the launcher's main window from
// the packaged skin on a private X server, asking a package service of the test's from its first
// paint on, in scratch home folders; its labels read as the player reads them, and its debug lines.
// Include it after every other header: Xlib's macros.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/qeld_game_launcher_vantu.h"
#include "platform/codepage/codepage.h"
#include "platform/kernel/debug_output.h"
#include "tests/support/on_private_display.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/skin_fixtures.h"
#include "tests/support/waitable_log.h"
#include "ui/control/label.h"
#include "ui/control/progress.h"
#include "ui/skin/skin_source.h"

// The controller asks the test's package service instead of the compiled-in one.
struct LauncherTestAccess {
  static void UseService(QeldGameLauncherVantu& launcher, const std::string& url) {
    launcher.mApi = HobraSdk::Api(url);
  }
};

namespace told_testing {

using testing_support::ScopedEnv;

inline constexpr const char* kNormalText = "다운로드 중, 잠시만 기다려주세요. ";

// A package answer naming `link` as both packages, of a version no game on disk has.
inline std::string PackageAnswer(const std::string& link) {
  return R"({"code":0,"msg":"","data":{"package_link":")" + link + R"(","update_package_link":")" + link +
         R"(","version":"3","version_name":"1.0.3","is_allow_update":"0"}})";
}

class OnMainWindow : public testing_support::OnPrivateDisplay {
 protected:
  static void SetUpTestSuite() {
    OnPrivateDisplay::SetUpTestSuite();
    skin_testing::OpenPackagedSkin();
  }

  // The install folder goes onto `disk` (the only drive the launcher sees).
  void useDisk(const std::filesystem::path& disk) {
    std::filesystem::create_directories(disk);
    mounts_.emplace("QELD_MOUNTINFO",
                    scratch_.write("mountinfo", "30 1 8:0 / " + disk.string() + " rw - ext4 /dev/q rw\n").string());
  }

  // A main window asking `service` for the package from its first paint on, as the entry shows it.
  QeldGameLauncherVantu& start(const std::string& service) {
    auto* launcher = new QeldGameLauncherVantu;  // lives until the process ends, as in the launcher
    EXPECT_NE(launcher->Create(nullptr, L"QeldGameLauncherVantu", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, 0), nullptr);
    LauncherTestAccess::UseService(*launcher, service);
    service_ = service;
    message_ = label(*launcher, L"progress_lbl");
    retry_ = label(*launcher, L"retry_lbl");
    percent_ = label(*launcher, L"progress_val_lbl");
    speed_ = label(*launcher, L"speed_lbl");
    bar_ = dynamic_cast<SkinUI::CProgressUI*>(launcher->GetManager().FindControl(L"Progress"));
    EXPECT_TRUE(message_ && retry_ && percent_ && speed_ && bar_);
    ShowWindow(launcher->GetHWND(), SW_SHOW);
    return *launcher;
  }

  static SkinUI::CLabelUI* label(QeldGameLauncherVantu& launcher, const wchar_t* name) {
    return dynamic_cast<SkinUI::CLabelUI*>(launcher.GetManager().FindControl(name));
  }

  // What the two labels say: the message, and when it tries again.
  std::string message() const { return platform::ToUtf8(message_->GetText()); }
  std::string retry() const { return platform::ToUtf8(retry_->GetText()); }
  // The speed line under the bar as the player sees it: empty while hidden.
  std::string speedLine() const { return speed_->IsVisible() ? platform::ToUtf8(speed_->GetText()) : ""; }

  // Serves this thread's windows until `done` holds, noting every retry line they showed.
  template <typename Done>
  bool serveUntil(Done done, std::chrono::seconds patience = testing_support::kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      MSG msg;
      if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      DispatchMessageW(&msg);
      if (retry_) retriesSeen_.insert(retry());
      if (message_) messagesSeen_.push_back(message());
    }
    return true;
  }

  bool shows(const std::string& what, const std::string& retry) {
    return serveUntil([&] { return message() == what && this->retry() == retry; });
  }

  // Debug lines that begin with `start`.
  int linesStarting(const std::string& start) const {
    const std::vector<std::string> lines = capture_.lines();
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(start, 0) == 0; }));
  }

  // How many package queries the launcher started (launchers of earlier tests in this process
  // may still be asking services of their own).
  int queries() const { return linesStarting("Api::getVantuGamePackage, postUrl = " + service_ + "/"); }

  testing_support::ScratchDir scratch_;
  ScopedEnv home_{"HOME", (scratch_ / "home").string()};
  ScopedEnv data_{"XDG_DATA_HOME", (scratch_ / "data").string()};
  ScopedEnv config_{"XDG_CONFIG_HOME", (scratch_ / "config").string()};
  std::optional<ScopedEnv> mounts_;
  std::string service_;
  platform::DebugCapture capture_;
  SkinUI::CLabelUI* message_ = nullptr;
  SkinUI::CLabelUI* retry_ = nullptr;
  SkinUI::CLabelUI* percent_ = nullptr;
  SkinUI::CLabelUI* speed_ = nullptr;
  SkinUI::CProgressUI* bar_ = nullptr;
  std::set<std::string> retriesSeen_;
  std::vector<std::string> messagesSeen_;
};

}  // namespace told_testing
