// The launcher's process entry: one launcher at a time, the main window and its message loop.
#include <malloc.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

#include "app/lib/copy_refresh.h"
#include "app/lib/launcher_constants.h"
#include "app/lib/running_launcher.h"
#include "app/qeld_game_launcher_vantu.h"
#include "platform/com/com_runtime.h"
#include "platform/kernel/command_line.h"
#include "platform/kernel/debug_output.h"
#include "platform/kernel/module.h"
#include "platform/kernel/mutex.h"
#include "platform/last_error.h"
#include "platform/window/display.h"

int main(int argc, char** argv) {
  // A peer that closes its end of a socket or pipe (the game, a browser) must not end the launcher.
  std::signal(SIGPIPE, SIG_IGN);
  // Pictures and download/unpack buffers of a few hundred kB to some MB come and go on several
  // threads. With the allocator's sliding threshold, once such a block is freed the next ones come
  // from the threads' heaps, where freed pages stay resident; a fixed threshold keeps every large
  // block in its own mapping, given back to the system the moment it is freed.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  platform::RecordCommandLine(argc, argv);
  // The player's copy first puts a newer installed launcher in its place and runs that instead.
  app::RefreshAndRestart(argv);
  // Every window needs the X display. Without one (or with one that refuses us) nothing could be
  // shown and nothing could ever close the launcher: say so and end, before anything is written.
  if (std::optional<std::string> noDisplay = platform::ConnectDisplay()) {
    std::fprintf(stderr, "qeld-launcher: %s\n", noDisplay->c_str());
    return 1;
  }

  // The lock is held until the process ends; the handle is never closed. Started again while it
  // is held, the launcher shows the player the running one instead of vanishing.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, app::kSingleInstanceMutex);
  if (!mutex || GetLastError() == ERROR_ALREADY_EXISTS) {
    OutputDebugStringA("微端正在运行");
    app::BringRunningLauncherToFront(std::chrono::seconds(5));
    return 0;
  }
  SkinUI::CWindowManagerUI::SetInstance(GetModuleHandleW(nullptr));
  if (FAILED(CoInitialize(nullptr))) return 0;

  auto* launcher = new QeldGameLauncherVantu;  // lives until the process ends
  launcher->Create(nullptr, L"QeldGameLauncherVantu", WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, 0);
  launcher->CenterWindow();
  ::ShowWindow(launcher->GetHWND(), SW_SHOW);
  SkinUI::CWindowManagerUI::MessageLoop();
  CoUninitialize();
  return 0;
}
