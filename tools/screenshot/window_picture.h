// What the screenshot makers share: serving the windows for a while, and saving a window's
// rectangle of the screen as a picture with ImageMagick's `import`.
#pragma once

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/window/window.h"
#include "ui/core/window_manager.h"

namespace screenshot {

// Serves the thread's messages for `duration`.
inline void Pump(std::chrono::milliseconds duration) {
  const auto deadline = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < deadline) {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    SkinUI::CWindowManagerUI::DispatchLoopMessage(msg);
  }
}

// Saves what the screen shows of `window` into `file`; false when `import` failed.
inline bool SaveWindowPicture(HWND window, const std::string& file) {
  RECT rect;
  GetWindowRect(window, &rect);
  const std::string command = "import -window root -crop " + std::to_string(rect.right - rect.left) + "x" +
                              std::to_string(rect.bottom - rect.top) + "+" + std::to_string(rect.left) + "+" +
                              std::to_string(rect.top) + " +repage '" + file + "'";
  return std::system(command.c_str()) == 0;
}

}  // namespace screenshot
