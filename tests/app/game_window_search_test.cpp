// The search for the game's window on a private X server: while there is none it pauses between
// attempts (each still logged), it keeps the window titled "Ormavel" once one appears, and it ends
// when the launcher stops running.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/qeld_game_launcher_vantu.h"
#include "platform/kernel/debug_output.h"
#include "platform/window/window.h"
#include "tests/support/process_lifetime.h"
#include "tests/support/waitable_log.h"
#include "tests/support/xvfb_server.h"

struct LauncherTestAccess {
  static void SetRunning(QeldGameLauncherVantu& launcher, bool running) { launcher.mRunning = running; }
  static HWND GameWindow(QeldGameLauncherVantu& launcher) { return launcher.mGameHwnd.load(); }
};

namespace {

constexpr const char* kSearchLine = "NULL == mGameHwnd， FindWindowEx";

LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST(GameWindowSearch, PausesWhileAbsentKeepsTheGameWindowAndEndsWithTheLauncher) {
  testing_support::XvfbServer display;
  platform::DebugCapture capture;
  // Outlives the finder thread, as in the launcher.
  auto* launcher = testing_support::KeptForTheProcess(new QeldGameLauncherVantu);
  LauncherTestAccess::SetRunning(*launcher, true);
  std::thread finder([launcher] { launcher->FindGameWindow(); });

  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::size_t attempts = capture.count(kSearchLine);
  EXPECT_GE(attempts, 1u);
  // 20 ms between attempts: at most about 25 in half a second (a busy search makes thousands).
  EXPECT_LE(attempts, 40u);
  EXPECT_EQ(LauncherTestAccess::GameWindow(*launcher), nullptr);

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = L"GameWindowSearchTest";
  RegisterClassExW(&wc);
  HWND game = CreateWindowExW(0, L"GameWindowSearchTest", L"Ormavel", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                              nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(game, nullptr);
  ASSERT_TRUE(testing_support::eventually([&] { return LauncherTestAccess::GameWindow(*launcher) != nullptr; }));
  EXPECT_EQ(LauncherTestAccess::GameWindow(*launcher), game);
  const std::size_t untilFound = capture.count(kSearchLine);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(capture.count(kSearchLine), untilFound);  // found: no more searching

  LauncherTestAccess::SetRunning(*launcher, false);
  finder.join();  // returns within one 300 ms round
  DestroyWindow(game);
}

}  // namespace
