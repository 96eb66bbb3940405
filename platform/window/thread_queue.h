// Internal: the message queue of one thread.
//
// Owned by one thread (the reading side: nextMessage, serveSent, timers' firing, the display);
// post, postQuit, enqueueSent, setTimer/killTimer and invalidation marks are safe from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/message_queue.h"

namespace platform::x11 {
class Connection;
}

namespace platform::win {

class ThreadQueue;

// A message sent to another thread: the sender waits until `done`.
struct SentMessage {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::function<LRESULT()> call;  // runs instead of the window procedure when set
  LRESULT result = 0;
  std::atomic<bool> done{false};
  std::shared_ptr<ThreadQueue> sender;
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  std::chrono::milliseconds period{0};
  TIMERPROC proc = nullptr;
  std::chrono::steady_clock::time_point due;
};

class ThreadQueue : public std::enable_shared_from_this<ThreadQueue> {
 public:
  ThreadQueue();
  ~ThreadQueue();
  ThreadQueue(const ThreadQueue&) = delete;
  ThreadQueue& operator=(const ThreadQueue&) = delete;

  static ThreadQueue& Current();  // created on first use
  static std::shared_ptr<ThreadQueue> CurrentShared();
  static std::shared_ptr<ThreadQueue> Find(DWORD threadId);  // null when unknown or ended

  DWORD threadId() const { return threadId_; }
  bool isCurrent() const;
  bool alive() const { return alive_.load(); }

  // Any thread.
  bool post(const MSG& msg);
  bool enqueueSent(const std::shared_ptr<SentMessage>& sent);
  void wake();
  void markPaint(HWND hwnd);   // the window has something to paint
  void clearPaint(HWND hwnd);  // ... and no longer has
  UINT_PTR setTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
  bool killTimer(HWND hwnd, UINT_PTR id);
  void dropWindow(HWND hwnd);  // forget the timers and paint mark of a destroyed window

  // Owner thread.
  void postQuit(int code);
  // Runs every message sent to this thread; true when it ran any.
  bool serveSent();
  // The next message for the filter; waits when `wait`. False when nothing (only without wait).
  bool nextMessage(MSG* out, HWND filter, UINT min, UINT max, bool remove, bool wait);
  // Waits until `done` while serving sent messages.
  void waitFor(const std::atomic<bool>& done);
  // The thread's display connection, opened on first use; null without a display. After a failed
  // open it is tried again when DISPLAY has changed.
  x11::Connection* display();
  x11::Connection* displayIfOpen() const { return display_.get(); }
  void pushInput(const MSG& msg);  // input translated from X, delivered in order
  DWORD lastMessageTime() const { return lastTime_; }

  // Thread-local input state (owner thread).
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;

 private:
  void shutdown();
  bool takePosted(MSG* out, HWND filter, UINT min, UINT max, bool remove);
  bool takeInput(MSG* out, HWND filter, UINT min, UINT max, bool remove);
  bool takePaint(MSG* out, HWND filter, UINT min, UINT max);
  bool takeTimer(MSG* out, HWND filter, UINT min, UINT max, bool remove);
  std::optional<std::chrono::steady_clock::time_point> nextTimerDue();
  void waitForEvents(std::optional<std::chrono::steady_clock::time_point> until);
  void drainWake();

  friend struct ThreadExitGuard;

  DWORD threadId_;
  std::atomic<bool> alive_{true};
  int wakeFd_ = -1;

  mutable std::mutex mutex_;
  std::deque<MSG> posted_;
  std::deque<std::shared_ptr<SentMessage>> sent_;
  std::vector<Timer> timers_;
  std::vector<HWND> paint_;
  UINT_PTR nextTimerId_ = 1;

  // Owner thread only.
  std::deque<MSG> input_;
  bool quit_ = false;
  int quitCode_ = 0;
  DWORD lastTime_ = 0;
  std::optional<std::string> displayTried_;  // the DISPLAY of the last open that was tried
  std::unique_ptr<x11::Connection> display_;
};

// Delivers one sent message on the current (owner) thread.
LRESULT DeliverSent(SentMessage& sent);

// Reads pending X events of the current thread and turns them into messages (input.cpp).
void PumpDisplay(ThreadQueue& queue);
// The current thread is ending: its windows go away without messages (window_table.cpp).
void ForgetThreadWindows(ThreadQueue& queue);

}  // namespace platform::win
