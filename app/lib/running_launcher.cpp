#include "app/lib/running_launcher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/codepage/codepage.h"
#include "platform/shell/application.h"
#include "platform/window/window.h"

namespace app {
namespace {

// The newest shown launcher window of another process of this user, or null.
HWND FindRunningLauncherWindow() {
  const std::wstring launcherClass = platform::FromUtf8(platform::kApplicationId);
  HWND newest = nullptr;
  for (HWND w = FindWindowExW(nullptr, nullptr, launcherClass.c_str(), nullptr); w;
       w = FindWindowExW(nullptr, w, launcherClass.c_str(), nullptr)) {
    if (!IsWindowVisible(w) && !IsIconic(w)) continue;  // hidden: the launcher shows another one
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == 0 || pid == static_cast<DWORD>(::getpid()) || !RunsAsThisUser(pid)) continue;
    newest = w;  // the window list runs from the oldest to the newest
  }
  return newest;
}

}  // namespace

bool RunsAsThisUser(unsigned long pid) {
  struct stat info {};
  return ::stat(("/proc/" + std::to_string(pid)).c_str(), &info) == 0 && info.st_uid == ::getuid();
}

bool BringRunningLauncherToFront(std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (HWND window = FindRunningLauncherWindow()) return SetForegroundWindow(window) != FALSE;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace app
