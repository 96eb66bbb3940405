// A window class for tests that records the messages its windows receive and lets a test answer
// some of them. One recorder per test; the window procedure may run on any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/window.h"

namespace testing_support {

struct Received {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD thread;
};

class MessageRecorder {
 public:
  // Answers a message instead of DefWindowProcW when it returns a value.
  using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

  void setHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
  }
  std::vector<Received> all() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  std::vector<UINT> messages(HWND hwnd) const {
    std::vector<UINT> out;
    for (auto& r : all())
      if (r.hwnd == hwnd) out.push_back(r.message);
    return out;
  }
  std::vector<Received> of(UINT message) const {
    std::vector<Received> out;
    for (auto& r : all())
      if (r.message == message) out.push_back(r);
    return out;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    received_.clear();
  }

  LRESULT handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Handler handler;
    {
      std::lock_guard lock(mutex_);
      received_.push_back({hwnd, msg, wp, lp, GetCurrentThreadId()});
      handler = handler_;
    }
    if (handler)
      if (auto answer = handler(hwnd, msg, wp, lp)) return *answer;
    return DefWindowProcW(hwnd, msg, wp, lp);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Received> received_;
  Handler handler_;
};

inline MessageRecorder& recorder() {
  static MessageRecorder r;
  return r;
}

inline LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return recorder().handle(hwnd, msg, wp, lp); }

// Registers the recording class once; `style` adds class styles (a second name per style).
inline LPCWSTR RecordingClass(UINT style = 0) {
  static std::mutex mutex;
  static std::list<std::wstring> names;  // stable addresses
  std::lock_guard lock(mutex);
  std::wstring name = L"QeldTestWindow" + std::to_wstring(style);
  for (auto& n : names)
    if (n == name) return n.c_str();
  WNDCLASSEXW wc;
  wc.style = style;
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = name.c_str();
  RegisterClassExW(&wc);
  names.push_back(name);
  return names.back().c_str();
}

// Runs the calling thread's queue until `done` holds or the time is up; true when it held.
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace testing_support
