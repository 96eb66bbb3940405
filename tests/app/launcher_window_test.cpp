// The controller's main window from the launcher's skin, on a private X server: progress reported
// on worker threads reaches the label and the bar on the window's thread, a burst coalesced into
// one message; the community button opens the community page in the system browser; the
// arguments are logged and only "-uninstall..." runs the uninstall, which removes nothing unless its
// script is written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <future>
#include <thread>

#include "app/lib/launcher_constants.h"
#include "app/lib/player_messages.h"
#include "app/qeld_game_launcher_vantu.h"
#include "install/menu_entry.h"
#include "install/uninstall_registration.h"
#include "install/uninstall_script.h"
#include "platform/kernel/command_line.h"
#include "platform/kernel/debug_output.h"
#include "platform/registry/registry.h"
#include "platform/window/window.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/skin_fixtures.h"
#include "tests/support/waitable_log.h"
#include "ui/control/button.h"
#include "ui/control/label.h"
#include "ui/control/progress.h"
#include "ui/skin/skin_source.h"
// Last: it brings in Xlib.
#include "tests/support/on_private_display.h"

namespace {

using testing_support::ScopedEnv;

// Serves the thread's queue until it is empty; answers how many messages of the counted kind came.
int ServeQueue(UINT counted = QeldGameLauncherVantu::kProgressMessage) {
  int countedMessages = 0;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    countedMessages += msg.message == counted;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return countedMessages;
}

class LauncherMainWindow : public testing_support::OnPrivateDisplay {
 protected:
  static void SetUpTestSuite() {
    OnPrivateDisplay::SetUpTestSuite();
    skin_testing::OpenPackagedSkin();
  }

  testing_support::ScratchDir scratch;
  ScopedEnv home{"HOME", (scratch / "home").string()};
  ScopedEnv data{"XDG_DATA_HOME", (scratch / "data").string()};
  ScopedEnv config{"XDG_CONFIG_HOME", (scratch / "config").string()};
};

TEST_F(LauncherMainWindow, WorkerProgressReachesTheControlsCoalesced) {
  // Not shown: without a first paint the pipeline does not start.
  auto* launcher = new QeldGameLauncherVantu;  // lives until the process ends, as in the launcher
  ASSERT_NE(launcher->Create(nullptr, L"QeldGameLauncherVantu", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, 0), nullptr);
  auto* label = dynamic_cast<SkinUI::CLabelUI*>(launcher->GetManager().FindControl(L"progress_val_lbl"));
  auto* bar = dynamic_cast<SkinUI::CProgressUI*>(launcher->GetManager().FindControl(L"Progress"));
  ASSERT_NE(label, nullptr);
  ASSERT_NE(bar, nullptr);
  ServeQueue();

  std::thread download([&] {
    for (int i = 0; i <= 99999; ++i) launcher->OnDownloadProgress(i / 1000.0, 1e6, i * 10.0, 1e5);
  });
  download.join();
  EXPECT_EQ(ServeQueue(), 1);  // a hundred thousand reports, one message
  EXPECT_EQ(label->GetText(), L"99%");
  EXPECT_EQ(bar->GetValue(), 99);
  EXPECT_EQ(bar->GetMaxValue(), 100);
  // The bytes for the speed line travel coalesced too.
  std::thread more([&] {
    for (int i = 0; i <= 99999; ++i) launcher->OnDownloadProgress(99.9, 1e6, 999'000 + i / 100.0, 1e5);
  });
  more.join();
  EXPECT_EQ(ServeQueue(QeldGameLauncherVantu::kTransferMessage), 1);

  std::thread unzip([&] { launcher->OnUnzipProgress(0.4257); });
  unzip.join();
  EXPECT_EQ(ServeQueue(), 1);
  EXPECT_EQ(label->GetText(), L"42%");
  EXPECT_EQ(bar->GetValue(), 42);
  std::thread done([&] { launcher->OnUnzipProgress(1.0); });
  done.join();
  ServeQueue();
  EXPECT_EQ(label->GetText(), L"100%");
  EXPECT_EQ(bar->GetValue(), 100);
}

// The toolkit's queued notifications and the progress both reach the main window: each has a
// message number of its own.
TEST_F(LauncherMainWindow, QueuedNotificationsAndProgressBothArrive) {
  struct Recorder : SkinUI::INotifyUI {
    void Notify(SkinUI::TNotifyUI& msg) override { types.push_back(msg.sType); }
    std::vector<std::wstring> types;
  } recorder;
  auto* launcher = new QeldGameLauncherVantu;  // lives until the process ends, as in the launcher
  ASSERT_NE(launcher->Create(nullptr, L"QeldGameLauncherVantu", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, 0), nullptr);
  auto* label = dynamic_cast<SkinUI::CLabelUI*>(launcher->GetManager().FindControl(L"progress_val_lbl"));
  ASSERT_NE(label, nullptr);
  ServeQueue();
  launcher->GetManager().AddNotifier(&recorder);

  launcher->GetManager().SendNotify(label, L"queued", 0, 0, /*async=*/true);
  std::thread download([&] { launcher->OnDownloadProgress(42.5, 1e6, 425000, 1e5); });
  download.join();
  EXPECT_EQ(ServeQueue(), 1);

  EXPECT_EQ(recorder.types, std::vector<std::wstring>{L"queued"});
  EXPECT_EQ(label->GetText(), L"42%");
  launcher->GetManager().RemoveNotifier(&recorder);
}

TEST_F(LauncherMainWindow, CommunityButtonOpensTheCommunityPage) {
  const auto opened = scratch / "opened.txt";
  const auto opener = scratch.write("opener.sh", "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened.string() + "'\n");
  chmod(opener.c_str(), 0755);
  ScopedEnv urlOpener("QELD_URL_OPENER", opener.string());

  auto* launcher = new QeldGameLauncherVantu;  // lives until the process ends, as in the launcher
  ASSERT_NE(launcher->Create(nullptr, L"QeldGameLauncherVantu", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, 0), nullptr);
  auto* button = dynamic_cast<SkinUI::CButtonUI*>(launcher->GetManager().FindControl(L"group_btn"));
  ASSERT_NE(button, nullptr);
  ServeQueue();
  button->Activate();  // sends "click" as a press and release would
  ServeQueue();
  ASSERT_TRUE(testing_support::eventually([&] { return std::filesystem::exists(opened); }));
  EXPECT_TRUE(testing_support::eventually([&] { return testing_support::ReadFile(opened) == app::kCommunityUrl; }));
  EXPECT_TRUE(IsWindow(launcher->GetHWND()));  // the launcher goes on
}

// Every argument is logged in order; only one beginning with "-uninstall" (exactly so) runs the
// uninstall, which tells the main loop to quit before the first paint.
TEST_F(LauncherMainWindow, OnlyAnArgumentBeginningWithDashUninstallRunsTheUninstall) {
  std::filesystem::create_directories(scratch / "disk");
  ScopedEnv mounts(
      "QELD_MOUNTINFO",
      scratch.write("mountinfo", "30 1 8:0 / " + (scratch / "disk").string() + " rw - ext4 /dev/q rw\n").string());
  struct Case {
    std::vector<std::string> arguments;
    bool uninstall;
  } cases[] = {
      {{"/opt/q/Ashveiled.exe"}, false},
      {{"/opt/q/Ashveiled.exe", "-Uninstall", "/uninstall", "uninstall", "--uninstall"}, false},
      {{"/opt/q/Ashveiled.exe", "x", "-uninstallNOW"}, true},
      {{"/opt/q/Ashveiled.exe", "-uninstall"}, true},
  };
  for (const auto& c : cases) {
    std::vector<char*> argv;
    std::vector<std::string> texts = c.arguments;
    for (auto& text : texts) argv.push_back(text.data());
    platform::RecordCommandLine(static_cast<int>(argv.size()), argv.data());
    platform::DebugCapture capture;
    auto* launcher = new QeldGameLauncherVantu;  // lives until the process ends, as in the launcher
    ASSERT_NE(launcher->Create(nullptr, L"QeldGameLauncherVantu", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, 0), nullptr);
    bool quit = false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) quit = quit || msg.message == WM_QUIT;

    std::vector<std::string> logged;
    for (const auto& line : capture.lines())
      if (line.rfind("启动参数:", 0) == 0) logged.push_back(line.substr(std::string("启动参数:").size()));
    EXPECT_EQ(logged, c.arguments.size() > 1 ? c.arguments : std::vector<std::string>{}) << c.arguments.back();
    EXPECT_EQ(capture.contains("由控制面板的卸载程序中启动该程序"), c.uninstall) << c.arguments.back();
    EXPECT_EQ(quit, c.uninstall) << c.arguments.back();
  }
}

// An uninstall goes only as far as its script can be written. A settings folder that does not take
// the script (here a folder stands in its place) removes nothing: the registration and the menu
// entry stay, the player is told in a box, and the launcher quits. The next try, once the place is
// free, goes through.
TEST_F(LauncherMainWindow, AnUninstallWhoseScriptCannotBeWrittenRemovesNothingAndSaysSo) {
  std::filesystem::create_directories(scratch / "disk");
  ScopedEnv mounts(
      "QELD_MOUNTINFO",
      scratch.write("mountinfo", "30 1 8:0 / " + (scratch / "disk").string() + " rw - ext4 /dev/q rw\n").string());
  const std::filesystem::path settings = scratch / "data" / "QELD_VANTU";
  const std::filesystem::path script = settings / install::kUninstallScriptName;
  std::filesystem::create_directories(script);
  ASSERT_TRUE(install::SetUninstallValue("UninstallString", "/opt/q/Ashveiled.exe -uninstall"));
  ASSERT_TRUE(install::WriteMenuEntry("Ormavel", "/opt/q/Ashveiled.exe"));
  auto registered = [] {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, install::kUninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    char data[256] = {};
    DWORD size = sizeof data;
    const bool found = RegQueryValueExA(key, "UninstallString", nullptr, nullptr, reinterpret_cast<BYTE*>(data),
                                        &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return found;
  };
  std::string arguments[] = {"/opt/q/Ashveiled.exe", "-uninstall"};
  char* argv[] = {arguments[0].data(), arguments[1].data()};
  platform::RecordCommandLine(2, argv);
  // Runs the uninstall as the menu entry starts it; answers whether the main loop was told to quit.
  auto uninstall = [] {
    auto* launcher = new QeldGameLauncherVantu;  // lives until the process ends, as in the launcher
    EXPECT_NE(launcher->Create(nullptr, L"QeldGameLauncherVantu", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, 0), nullptr);
    bool quit = false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) quit = quit || msg.message == WM_QUIT;
    return quit;
  };

  {
    platform::DebugCapture capture;
    // The player reads the box and presses Return (from a thread of the test's: the box holds the
    // window's thread until then). A box found before it takes keys may drop the first press: Return
    // is pressed until the box is gone. One still there after the patience is closed, so that the
    // test fails instead of waiting for ever.
    auto boxClosed = std::async(std::launch::async, [] {
      bool pressed = false;
      for (int i = 0; i < 6000; ++i) {
        const HWND box = FindWindowExW(nullptr, nullptr, L"QeldMessageBox", app::kProductName);
        if (!box && pressed) return true;
        if (box) pressed = PostMessageW(box, WM_KEYDOWN, VK_RETURN, 0) || pressed;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (const HWND box = FindWindowExW(nullptr, nullptr, L"QeldMessageBox", app::kProductName))
        PostMessageW(box, WM_CLOSE, 0, 0);
      return false;
    });
    EXPECT_TRUE(uninstall());
    EXPECT_TRUE(boxClosed.get());
    EXPECT_TRUE(capture.contains("uninstall script not written: " + script.string()));
    EXPECT_TRUE(capture.contains("shown: " + app::UninstallNotStartedText(settings.string())));
    EXPECT_TRUE(registered());
    EXPECT_TRUE(std::filesystem::exists(install::MenuEntryPath()));
  }

  std::filesystem::remove(script);
  platform::DebugCapture capture;
  EXPECT_TRUE(uninstall());
  EXPECT_FALSE(capture.contains("uninstall script not written: " + script.string()));
  EXPECT_FALSE(registered());
  EXPECT_FALSE(std::filesystem::exists(install::MenuEntryPath()));
}

}  // namespace
