/*
 * Exercises the thread message queues: posting and quit order, timers, cross-thread SendMessageW,
 * and what happens when a window's thread is gone or no display is set. WindowThread gives a test
 * a window owned by another thread, whose loop dispatches until WM_QUIT. The recording class's
 * shared handler, reset in SetUp, decides how such windows answer kPing and kPong, and it records
 * the thread each message ran on.
 */
#include "platform/window/message_queue.h"

#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "platform/last_error.h"
#include "platform/window/window.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_window.h"

using namespace std::chrono_literals;
using testing_support::recorder;
using testing_support::RecordingClass;

namespace {

constexpr UINT kPing = WM_APP + 10;
constexpr UINT kPong = WM_APP + 11;

// CPU time used by the calling thread alone, in seconds; for example, 1 s and 250000000 ns give
// 1.25.
double threadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// A thread that owns one window and runs its loop until WM_QUIT.
class WindowThread {
 public:
  // Blocks in future.get() until the worker has created its window. So the promise captured by
  // reference outlives its use, and threadId_ is already stored when the constructor returns.
  WindowThread() {
    std::promise<HWND> created;
    auto future = created.get_future();
    thread_ = std::thread([this, &created] {
      HWND hwnd =
          CreateWindowExW(0, RecordingClass(), L"worker", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
      threadId_ = GetCurrentThreadId();
      PostMessageW(nullptr, WM_NULL, 0, 0);  // makes the queue exist before the id is known
      created.set_value(hwnd);
      MSG msg;
      while (GetMessageW(&msg, nullptr, 0, 0)) DispatchMessageW(&msg);
      // The wParam of the WM_QUIT that ended the loop.
      exitCode_ = static_cast<int>(msg.wParam);
    });
    hwnd_ = future.get();
  }
  ~WindowThread() {
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);  // fails harmlessly when it already ended
    join();
  }
  void join() {
    if (thread_.joinable()) thread_.join();
  }
  HWND hwnd() const { return hwnd_; }
  DWORD threadId() const { return threadId_; }
  int exitCode() const { return exitCode_; }

 private:
  std::thread thread_;
  HWND hwnd_ = nullptr;
  // Atomic because the worker writes it while other threads read it.
  std::atomic<DWORD> threadId_{0};
  int exitCode_ = -1;
};

class MessageQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    recorder().clear();
    recorder().setHandler(nullptr);
  }
};

TEST_F(MessageQueueTest, PostedMessagesArriveInOrderAndQuitEndsOnlyItsOwnThread) {
  std::promise<DWORD> started;
  std::atomic<bool> otherDone{false};
  std::vector<UINT> seen;
  std::thread worker([&] {
    started.set_value(GetCurrentThreadId());
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0)) seen.push_back(msg.message);
    otherDone = true;
    EXPECT_EQ(msg.wParam, 7u);
  });
  DWORD workerId = started.get_future().get();
  // The worker's queue exists once it waits; posting may need a few tries before that.
  while (!PostThreadMessageW(workerId, WM_APP + 1, 0, 0)) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(PostThreadMessageW(workerId, WM_APP + 2, 0, 0));

  // A quit posted on this thread ends this thread's loop, not the worker's.
  PostMessageW(nullptr, WM_APP + 3, 0, 0);
  PostQuitMessage(3);
  MSG msg;
  ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, WM_APP + 3u);  // posted before the quit is still delivered first
  EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
  // Gives the worker time to end wrongly, had the quit reached it.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(otherDone);

  ASSERT_TRUE(PostThreadMessageW(workerId, WM_QUIT, 7, 0));
  worker.join();
  EXPECT_EQ(seen, (std::vector<UINT>{WM_APP + 1, WM_APP + 2}));
  // Once the thread has ended, its id no longer takes messages.
  EXPECT_FALSE(PostThreadMessageW(workerId, WM_APP, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
}

TEST_F(MessageQueueTest, TimersFireAtTheirPeriodWithoutSpinning) {
  // A fresh thread, so the timer is set on a queue of its own.
  std::thread([] {
    // The period counts from SetTimer: read the clock before it, or a slow call in between makes
    // the ticks look early.
    const auto start = std::chrono::steady_clock::now();
    UINT_PTR id = SetTimer(nullptr, 0, 20, nullptr);
    ASSERT_NE(id, 0u);
    const double cpuBefore = threadCpuSeconds();
    int ticks = 0;
    MSG msg;
    while (ticks < 25 && GetMessageW(&msg, nullptr, 0, 0))
      if (msg.message == WM_TIMER && msg.wParam == id) ++ticks;
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const double cpu = threadCpuSeconds() - cpuBefore;
    // 25 ticks at 20 ms make 500 ms, so the elapsed time must be at least 495 ms and under 2000
    // ms, and the thread's CPU time under a quarter of it.
    EXPECT_GE(elapsed, 25 * 20ms - 5ms);                                    // never faster than the period
    EXPECT_LT(elapsed, 25 * 20ms * 4);                                      // and not starved on a loaded machine
    EXPECT_LT(cpu, 0.25 * std::chrono::duration<double>(elapsed).count());  // waiting, not busy
    EXPECT_TRUE(KillTimer(nullptr, id));
    // A second kill fails because the first already removed the timer.
    EXPECT_FALSE(KillTimer(nullptr, id));
  }).join();
}

TEST_F(MessageQueueTest, TimerCallbackRunsThroughDispatch) {
  // Static so the timer lambda can reach it without a capture, which lets the lambda convert to a
  // plain callback pointer.
  static std::atomic<int> calls{0};
  std::thread([] {
    UINT_PTR id = SetTimer(nullptr, 0, 10, [](HWND, UINT msg, UINT_PTR, DWORD) {
      if (msg == WM_TIMER) ++calls;
    });
    MSG msg;
    while (calls < 3 && GetMessageW(&msg, nullptr, 0, 0)) DispatchMessageW(&msg);
    KillTimer(nullptr, id);
  }).join();
  EXPECT_EQ(calls, 3);
}

TEST_F(MessageQueueTest, CrossThreadSendBlocksUntilTheOwnerRanTheHandler) {
  recorder().setHandler([](HWND, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (msg != kPing) return std::nullopt;
    std::this_thread::sleep_for(100ms);
    return static_cast<LRESULT>(wp * 2);
  });
  WindowThread owner;
  ASSERT_NE(owner.hwnd(), nullptr);
  const auto start = std::chrono::steady_clock::now();
  // The handler sleeps 100 ms and returns wParam doubled, 21 to 42, so the elapsed time shows that
  // the sender waited for it.
  EXPECT_EQ(SendMessageW(owner.hwnd(), kPing, 21, 0), 42);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
  auto pings = recorder().of(kPing);
  ASSERT_EQ(pings.size(), 1u);
  EXPECT_EQ(pings[0].thread, owner.threadId());              // ran on the owner, not the sender
  EXPECT_EQ(SendMessageW(owner.hwnd(), WM_CLOSE, 0, 0), 0);  // default: destroys the window
  EXPECT_FALSE(IsWindow(owner.hwnd()));
  PostThreadMessageW(owner.threadId(), WM_QUIT, 0, 0);
}

TEST_F(MessageQueueTest, TwoThreadsSendingToEachOtherDoNotDeadlock) {
  WindowThread a;
  WindowThread b;
  HWND ha = a.hwnd(), hb = b.hwnd();
  // Worked trace: the sender's kPing 1 reaches a, which sends kPong 2 to b. b sends kPong 3 back
  // to a, which must answer that nested send while it still waits on b, and returns 3. b then
  // returns 3 + 10, and a returns 13 + 100.
  recorder().setHandler([ha, hb](HWND hwnd, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (msg == kPing && hwnd == ha) return SendMessageW(hb, kPong, wp + 1, 0) + 100;  // a asks b back
    if (msg == kPong && hwnd == hb) return SendMessageW(ha, kPong, wp + 1, 0) + 10;   // b asks a again
    if (msg == kPong && hwnd == ha) return static_cast<LRESULT>(wp);
    return std::nullopt;
  });
  auto result = std::async(std::launch::async, [ha] { return SendMessageW(ha, kPing, 1, 0); });
  // The 30 s bound turns a deadlock into a failure instead of a hung run.
  ASSERT_EQ(result.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(result.get(), 3 + 10 + 100);
  PostThreadMessageW(a.threadId(), WM_QUIT, 0, 0);
  PostThreadMessageW(b.threadId(), WM_QUIT, 0, 0);
}

TEST_F(MessageQueueTest, MessagesToAWindowWhoseThreadEndedFailCleanly) {
  HWND orphan = nullptr;
  std::thread([&] {
    orphan =
        CreateWindowExW(0, RecordingClass(), L"orphan", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }).join();
  ASSERT_NE(orphan, nullptr);
  // The window went away with the thread that created it, so every call below meets an invalid
  // handle.
  EXPECT_FALSE(IsWindow(orphan));
  EXPECT_FALSE(PostMessageW(orphan, WM_CLOSE, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(SendMessageW(orphan, WM_CLOSE, 0, 0), 0);
  EXPECT_EQ(SetTimer(orphan, 1, 10, nullptr), 0u);
}

TEST_F(MessageQueueTest, SendersWaitingOnAThreadThatEndsAreReleased) {
  std::promise<HWND> created;
  std::atomic<bool> release{false};
  std::thread owner([&] {
    created.set_value(
        CreateWindowExW(0, RecordingClass(), L"busy", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
    while (!release) std::this_thread::sleep_for(1ms);  // never reads its queue, then ends
  });
  HWND hwnd = created.get_future().get();
  auto sent = std::async(std::launch::async, [hwnd] { return SendMessageW(hwnd, kPing, 0, 0); });
  // Gives the send time to start waiting before the owner ends; the send must then return 0 rather
  // than stay blocked.
  std::this_thread::sleep_for(50ms);
  release = true;
  owner.join();
  ASSERT_EQ(sent.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(sent.get(), 0);
}

TEST_F(MessageQueueTest, WithoutADisplayWindowsFailButQueuesAndTimersWork) {
  testing_support::ScopedEnv noDisplay("DISPLAY", std::nullopt);
  std::thread([] {
    EXPECT_EQ(CreateWindowExW(0, RecordingClass(), L"none", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetDesktopWindow(), nullptr);
    UINT_PTR id = SetTimer(nullptr, 0, 10, nullptr);
    PostMessageW(nullptr, WM_APP + 5, 1, 2);
    MSG msg;
    // The posted message comes out first and the timer's WM_TIMER after it; then the queue is
    // empty.
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_APP + 5u);
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.wParam, id);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  }).join();
}

}  // namespace
