// Helpers for the toolkit's tests on real windows: serving the thread's messages until a
// condition holds.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "ui/core/window_manager.h"

namespace skin_testing {

// Serves the calling thread's messages (with the toolkit's pre-translation) until `done` holds or
// the time is up; answers whether it held. A WM_QUIT is put back and ends the wait.
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return done();
    }
    SkinUI::CWindowManagerUI::DispatchLoopMessage(msg);
  }
  return true;
}

// Serves messages for a while (to see that something does not happen).
inline void PumpFor(std::chrono::milliseconds time) { PumpUntil([] { return false; }, time); }

}  // namespace skin_testing
