#include <gtest/gtest.h>
// After gtest: Xlib defines None.
#include "platform/x11/connection.h"

#include <future>
#include <thread>

#include "platform/kernel/debug_output.h"
#include "platform/window/monitor.h"
#include "platform/window/window.h"
#include "tests/support/dropping_display.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_window.h"
#include "tests/support/xvfb_server.h"

namespace {

TEST(DisplayConnection, ALostServerEndsTheOwningLoopWithADebugLine) {
  platform::DebugCapture capture;
  testing_support::XvfbServer server;
  std::promise<void> ready;
  auto result = std::async(std::launch::async, [&] {
    HWND hwnd = CreateWindowExW(0, testing_support::RecordingClass(), L"doomed", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                                nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(hwnd, nullptr);
    SetTimer(nullptr, 0, 10, nullptr);  // keeps the loop waking, as the toolkit's timers do
    ready.set_value();
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0)) DispatchMessageW(&msg);
    return static_cast<int>(msg.wParam);
  });
  ready.get_future().wait();
  server.stop();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_EQ(result.get(), 1);
  EXPECT_TRUE(capture.contains("X display connection lost"));
}

TEST(DisplayConnection, NoDisplayMeansNoConnection) {
  testing_support::ScopedEnv none("DISPLAY", std::nullopt);
  EXPECT_EQ(platform::x11::Connection::Open(nullptr), nullptr);
  testing_support::ScopedEnv unreachable("DISPLAY", ":4095");
  EXPECT_EQ(platform::x11::Connection::Open(nullptr), nullptr);
}

// A thread whose display cannot be opened asks again only once DISPLAY names another display:
// callers that ask on every turn of a loop must not connect (and wait) each time.
TEST(DisplayConnection, AFailedOpenIsTriedAgainOnlyForAnotherDisplay) {
  testing_support::XvfbServer server;
  testing_support::DroppingDisplay dropping;
  testing_support::ScopedEnv display("DISPLAY", dropping.display());
  std::async(std::launch::async, [&] {
    EXPECT_EQ(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTONULL), nullptr);
    const int tried = dropping.connections();
    EXPECT_GT(tried, 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTONULL), nullptr);
    EXPECT_EQ(dropping.connections(), tried);

    setenv("DISPLAY", server.display().c_str(), 1);
    EXPECT_NE(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTONULL), nullptr);
  }).get();
}

}  // namespace
