// Screenshots of the main window with the speed line under the bar, while downloading and while
// unpacking, into a folder:
//
//   env HOME=$(mktemp -d) XDG_DATA_HOME=$(mktemp -d) XDG_CONFIG_HOME=$(mktemp -d) unshare -n
//       xvfb-run -a -s "-screen 0 1280x720x24" build/tools/screenshot/speed-line-shots docs/screenshots
//   (one command, as for message-shots)
//
// The transfers reach the window as in the launcher: the pipeline's progress callbacks on a worker
// thread, here at a fixed rate on the clock for a few seconds, the window's own thread showing
// them. The package service's port listens but never answers. The pictures are
// speed-line-download.png (a 3.2 GB package resumed at 37 %, 12.3 MB/s) and speed-line-unpack.png
// (6.4 GB unpacked at 85 MB/s). Exit code 0 when both were saved.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "app/qeld_game_launcher_vantu.h"
#include "platform/kernel/module.h"
#include "tools/screenshot/main_window_shots.h"
#include "tools/screenshot/window_picture.h"

namespace {

constexpr auto kFeeding = std::chrono::milliseconds(3200);

// Calls `report` with the bytes due at `rate` since the start, every 20 ms for kFeeding.
void Feed(double rate, const std::function<void(double bytes)>& report) {
  const auto start = std::chrono::steady_clock::now();
  for (auto now = start; now - start < kFeeding; now = std::chrono::steady_clock::now()) {
    report(rate * std::chrono::duration<double>(now - start).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  int exitCode = 0;
  QeldGameLauncherVantu* launcher = screenshot::ShowMainWindowForShots(argc, argv, folder, exitCode);
  if (!launcher) return exitCode;

  constexpr double kPackage = 3.2e9, kHeld = 0.37 * kPackage, kUnpacked = 6.4e9;
  const std::pair<const char*, std::function<void()>> shots[] = {
      {"download",
       [&] {
         launcher->OnDownloadStart(static_cast<std::int64_t>(kHeld), static_cast<std::int64_t>(kPackage));
         Feed(12.3e6, [&](double bytes) {
           launcher->OnDownloadProgress((kHeld + bytes) / kPackage * 100, kPackage, kHeld + bytes, 0);
         });
       }},
      {"unpack",
       [&] {
         launcher->OnUnzipTotal(static_cast<std::uint64_t>(kUnpacked));
         Feed(85e6, [&](double bytes) { launcher->OnUnzipProgress(bytes / kUnpacked); });
       }},
  };
  int failed = 0;
  for (const auto& [name, transfer] : shots) {
    std::thread worker(transfer);
    screenshot::Pump(kFeeding + std::chrono::milliseconds(200));
    worker.join();
    const std::string file = folder + "/speed-line-" + name + ".png";
    if (!screenshot::SaveWindowPicture(launcher->GetHWND(), file)) ++failed;
    std::printf("%s\n", file.c_str());
  }
  return failed == 0 ? 0 : 1;
}
