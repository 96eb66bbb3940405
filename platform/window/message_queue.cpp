/*
 * Implements the Win32 message calls on top of each thread's ThreadQueue. Posting stamps a MSG
 * with GetTickCount and appends it to the queue of the thread that owns the window, or to the
 * caller's own queue for a null window. Sending calls the window procedure directly on the owner
 * thread; from any other thread it queues a shared SentMessage, and DeliverSent later runs it on
 * the receiver while the sender blocks in waitFor. GetMessageW, PeekMessageW and WaitMessage all
 * go through nextMessage and differ only in whether they remove the message and whether they wait.
 * DispatchMessageW reaches CallProc only on the window's own thread.
 */
#include "platform/window/message_queue.h"

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "platform/last_error.h"
#include "platform/window/key_text.h"
#include "platform/window/paint.h"
#include "platform/window/window.h"
#include "platform/window/window_object.h"

using platform::win::FindWindowObject;
using platform::win::SentMessage;
using platform::win::ThreadQueue;

// Reads CLOCK_MONOTONIC and keeps the low 32 bits of the milliseconds. For example, 100 s and
// 250000000 ns gives 100250.
DWORD GetTickCount() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // The multiplication is done in 64 bits and only then narrowed, so the value wraps cleanly every
  // 2^32 ms and does not overflow partway.
  return static_cast<DWORD>(static_cast<std::uint64_t>(now.tv_sec) * 1000u + now.tv_nsec / 1000000);
}

// This is the kernel thread id from gettid, which is also the id that PostThreadMessageW looks up
// through ThreadQueue::Find.
DWORD GetCurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }

DWORD GetMessageTime() { return ThreadQueue::Current().lastMessageTime(); }

namespace platform::win {

// Runs on the receiving thread. A SentMessage that carries a call closure runs it and returns its
// result. Otherwise the window must still exist and belong to this thread, or the answer is 0 and
// no procedure runs.
LRESULT DeliverSent(SentMessage& sent) {
  if (sent.call) return sent.call();
  WindowPtr window = FindWindowObject(sent.hwnd);
  if (!window || !window->thread->isCurrent()) return 0;
  return CallProc(*window, sent.message, sent.wParam, sent.lParam);
}

}  // namespace platform::win

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  // Removes the message and waits until one is available. Only WM_QUIT makes the result FALSE,
  // which is what ends a typical loop.
  ThreadQueue::Current().nextMessage(msg, hwnd, filterMin, filterMax, true, true);
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
  // Removes the message only when the PM_REMOVE bit is set, and never waits. The result is whether
  // a matching message was found.
  return ThreadQueue::Current().nextMessage(msg, hwnd, filterMin, filterMax, (removeMsg & PM_REMOVE) != 0, false)
             ? TRUE
             : FALSE;
}

BOOL WaitMessage() {
  MSG msg;
  // Waits without removing anything, so the message that ends the wait stays queued for the next
  // GetMessageW or PeekMessageW.
  ThreadQueue::Current().nextMessage(&msg, nullptr, 0, 0, false, true);
  return TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
  // Only key-down messages are translated. Each character from TakeKeyText is posted separately to
  // the same window with the original lParam, so the characters arrive after the key message that
  // is being handled.
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  std::u32string text = platform::win::TakeKeyText(*msg);
  for (char32_t ch : text)
    PostMessageW(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, static_cast<WPARAM>(ch), msg->lParam);
  return text.empty() ? FALSE : TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  // A WM_TIMER with a callback in lParam calls that callback directly with the current tick count,
  // and the window procedure is not called.
  if (msg->message == WM_TIMER && msg->lParam) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  // Thread messages have no window, so there is nothing to dispatch them to and the result is 0.
  if (!msg->hwnd) return 0;
  platform::win::WindowPtr window = FindWindowObject(msg->hwnd);
  // The window has been destroyed, or it belongs to another thread, which must dispatch its own
  // messages.
  if (!window || !window->thread->isCurrent()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LRESULT result = platform::win::CallProc(*window, msg->message, msg->wParam, msg->lParam);
  if (msg->message == WM_PAINT) {
    // A window procedure that did not paint must not get WM_PAINT forever.
    ValidateRect(msg->hwnd, nullptr);
  }
  return result;
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG msg{hwnd, message, wParam, lParam, GetTickCount(), {}};
  // A null window posts to the calling thread's queue, just as PostThreadMessageW does with the
  // caller's own id.
  if (!hwnd) return ThreadQueue::Current().post(msg) ? TRUE : FALSE;
  platform::win::WindowPtr window = FindWindowObject(hwnd);
  // A missing window and a queue that refuses the post are reported the same way.
  if (!window || !window->thread->post(msg)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  auto queue = ThreadQueue::Find(threadId);
  if (!queue || !queue->post(MSG{nullptr, message, wParam, lParam, GetTickCount(), {}})) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return TRUE;
}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  platform::win::WindowPtr window = FindWindowObject(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // On the owner's thread the procedure is called at once, without a queue, so a procedure can
  // send to its own windows re-entrantly.
  if (window->thread->isCurrent()) return platform::win::CallProc(*window, message, wParam, lParam);
  // The message is held by a shared pointer so that the sender and the receiving queue can both
  // keep it alive until done is set.
  auto sent = std::make_shared<SentMessage>();
  sent->hwnd = hwnd;
  sent->message = message;
  sent->wParam = wParam;
  sent->lParam = lParam;
  // The sender's queue is recorded so that the receiver can wake it, and so that it keeps serving
  // messages sent to it while it waits.
  sent->sender = ThreadQueue::CurrentShared();
  if (!window->thread->enqueueSent(sent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Returns only after the receiver has set done. The result is whatever DeliverSent stored in it.
  sent->sender->waitFor(sent->done);
  return sent->result;
}

void PostQuitMessage(int exitCode) { ThreadQueue::Current().postQuit(exitCode); }

// A timer with a null window lives on the calling thread. A window's timer lives on the thread
// that owns the window, even when the call comes from another thread.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  if (!hwnd) return ThreadQueue::Current().setTimer(nullptr, id, elapseMs, proc);
  platform::win::WindowPtr window = FindWindowObject(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return window->thread->setTimer(hwnd, id, elapseMs, proc);
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  if (!hwnd) return ThreadQueue::Current().killTimer(nullptr, id) ? TRUE : FALSE;
  platform::win::WindowPtr window = FindWindowObject(hwnd);
  // Returns FALSE when the window is gone or the owner's queue has no timer with that id.
  return window && window->thread->killTimer(hwnd, id) ? TRUE : FALSE;
}
