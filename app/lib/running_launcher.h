// A second start while the launcher runs: the running launcher's window comes to the front, so
// that the player who started it again sees it instead of nothing.
#pragma once

#include <chrono>

namespace app {

// Brings the visible (or minimised) window of this user's running launcher to the front: its
// main, login or pay window, found by the WM_CLASS every launcher window carries and by the
// process that shows it (_NET_WM_PID), which must belong to the same user and not be this one.
// Waits up to `patience` for such a window, since the running launcher may only just be opening
// it. False when none came.
bool BringRunningLauncherToFront(std::chrono::milliseconds patience);

// Whether the process `pid` runs as the calling process's user.
bool RunsAsThisUser(unsigned long pid);

}  // namespace app
