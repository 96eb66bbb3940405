/*
 * Checks MessageBoxW: with a display it runs as a modal box over its owner, and without one it
 * prints to standard error. A helper thread finds the box by its caption and records whether the
 * owner was disabled at that moment. It then ends the box with a key press or by posting a quit to
 * the test thread, while the test thread is still inside MessageBoxW.
 */
#include "platform/window/message_box.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <future>
#include <thread>

#include "platform/window/window.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_window.h"

using namespace std::chrono_literals;
using testing_support::RecordingClass;

namespace {

// Waits for the box from another thread, notes whether the owner was disabled, then ends the box
// the given way.
// Unique on the shared display: other tests may show boxes at the same time.
const std::wstring kCaption = L"SkinUI " + std::to_wstring(getpid());

// Polls up to 2000 times at 10 ms, about 20 s, for a window titled kCaption. Yields false if none
// appears; otherwise yields true when the box had a non-empty width before end ran.
std::future<bool> closeBoxLater(HWND owner, std::atomic<bool>& ownerWasDisabled, std::function<void(HWND)> end) {
  return std::async(std::launch::async, [owner, &ownerWasDisabled, end] {
    HWND box = nullptr;
    for (int i = 0; i < 2000 && !box; ++i) {
      box = FindWindowExW(nullptr, nullptr, nullptr, kCaption.c_str());
      if (!box) std::this_thread::sleep_for(10ms);
    }
    if (!box) return false;
    // Read before end runs, since the owner is enabled again once the box is gone.
    ownerWasDisabled = !IsWindowEnabled(owner);
    RECT r;
    GetWindowRect(box, &r);
    end(box);
    return r.right > r.left;
  });
}

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner_ = CreateWindowExW(0, RecordingClass(), L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(owner_, nullptr) << "this test needs an X server (DISPLAY)";
    ShowWindow(owner_, SW_SHOWNOACTIVATE);
  }
  void TearDown() override { DestroyWindow(owner_); }
  HWND owner_ = nullptr;
};

const wchar_t* const kText = L"\u52A0\u8F7D\u8D44\u6E90\u6587\u4EF6\u5931\u8D25";  // 加载资源文件失败

TEST_F(MessageBoxTest, IsModalOverItsOwnerAndClosesWithReturn) {
  std::atomic<bool> ownerWasDisabled{false};
  auto closer = closeBoxLater(owner_, ownerWasDisabled, [](HWND box) { PostMessageW(box, WM_KEYDOWN, VK_RETURN, 0); });
  EXPECT_EQ(MessageBoxW(owner_, kText, kCaption.c_str(), MB_OK | MB_ICONERROR), IDOK);
  EXPECT_TRUE(closer.get());
  EXPECT_TRUE(ownerWasDisabled);
  EXPECT_TRUE(IsWindowEnabled(owner_));
  EXPECT_EQ(FindWindowExW(nullptr, nullptr, nullptr, kCaption.c_str()), nullptr);
}

TEST_F(MessageBoxTest, AQuitEndsTheBoxAndIsKeptForTheOuterLoop) {
  std::atomic<bool> ownerWasDisabled{false};
  const DWORD self = GetCurrentThreadId();
  // The quit goes to the test thread, which is inside MessageBoxW's loop at that moment.
  auto closer = closeBoxLater(owner_, ownerWasDisabled, [self](HWND) { PostThreadMessageW(self, WM_QUIT, 4, 0); });
  EXPECT_EQ(MessageBoxW(owner_, kText, kCaption.c_str(), MB_OK), IDOK);
  EXPECT_TRUE(closer.get());
  EXPECT_TRUE(IsWindowEnabled(owner_));
  MSG msg;
  // The quit that ended the box is still queued, so the outer loop sees it, with its wParam of 4.
  ASSERT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.wParam, 4u);
}

TEST(MessageBox, WithoutADisplayGoesToStandardError) {
  testing_support::ScopedEnv noDisplay("DISPLAY", std::nullopt);
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  std::thread([&] {  // a fresh thread: no display connection yet
    int saved = dup(STDERR_FILENO);
    dup2(pipeFds[1], STDERR_FILENO);
    int answer = MessageBoxW(nullptr, L"\u52A0\u8F7D\u8D44\u6E90\u6587\u4EF6\u5931\u8D25", L"SkinUI", MB_OK);
    // Flushes stdio's buffer into the pipe before stderr is pointed back at the saved descriptor.
    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    // Closing the last write end lets the read loop below stop at end of file.
    close(pipeFds[1]);
    EXPECT_EQ(answer, IDOK);
  })
      .join();
  std::string out;
  char buffer[256];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  EXPECT_EQ(
      out,
      "SkinUI: \xE5\x8A\xA0\xE8\xBD\xBD\xE8\xB5\x84\xE6\xBA\x90\xE6\x96\x87\xE4\xBB\xB6\xE5\xA4\xB1\xE8\xB4\xA5\n");
}

}  // namespace
