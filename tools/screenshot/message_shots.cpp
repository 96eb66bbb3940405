// Screenshots of the main window showing each message the player may read, into a folder:
//
//   env HOME=$(mktemp -d) XDG_DATA_HOME=$(mktemp -d) XDG_CONFIG_HOME=$(mktemp -d) unshare -n
//       xvfb-run -a -s "-screen 0 1280x720x24" build/tools/screenshot/message-shots docs/screenshots
//   (one command; the scratch folders keep the launcher's settings out of the real home, and the
//   network namespace of its own keeps its retried package queries from reaching a real service)
//
// Each message reaches the window as in the launcher: a pipeline callback on a worker thread, the
// window's own thread showing it. The package service's port listens but never answers, so a
// query the launcher starts (after a failed unpacking, or when a wait has run out) is still on its
// way when the picture is taken, as it is for a slow service. The bar stands at 37 % (a download start with 37 % of the
// file held), as a failure finds it. Every picture is the window's rectangle of the screen, saved with ImageMagick's
// `import` as message-<name>.png. Exit code 0 when every picture was saved.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "app/qeld_game_launcher_vantu.h"
#include "platform/kernel/debug_output.h"
#include "platform/kernel/module.h"
#include "tools/screenshot/main_window_shots.h"
#include "tools/screenshot/window_picture.h"

namespace {

using HobraSdk::DownloadFailure;
using HobraSdk::DownloadProblem;

DownloadFailure Failure(DownloadProblem problem, long status = 0) {
  return DownloadFailure{problem, status, "", std::chrono::seconds(10)};
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  int exitCode = 0;
  QeldGameLauncherVantu* launcher = screenshot::ShowMainWindowForShots(argc, argv, folder, exitCode);
  if (!launcher) return exitCode;
  std::thread([&] { launcher->OnDownloadStart(370, 1000); }).join();
  screenshot::Pump(std::chrono::milliseconds(500));

  const std::pair<const char*, std::function<void()>> shots[] = {
      {"unreachable", [&] { launcher->OnGetGameFailCallback("请求后端服务失败。"); }},
      {"unreadable-answer", [&] { launcher->OnGetGameFailCallback("解析服务器返回结果错误。"); }},
      {"service-refused", [&] { launcher->OnGetGameFailCallback("游戏不存在"); }},
      {"size-unknown", [&] { launcher->OnDownloadFail(Failure(DownloadProblem::SizeUnknown)); }},
      {"server-refused-404", [&] { launcher->OnDownloadFail(Failure(DownloadProblem::ServerRefused, 404)); }},
      {"certificate", [&] { launcher->OnDownloadFail(Failure(DownloadProblem::Certificate)); }},
      {"bad-redirect", [&] { launcher->OnDownloadFail(Failure(DownloadProblem::BadRedirect)); }},
      {"disk-full", [&] { launcher->OnDownloadFail(Failure(DownloadProblem::DiskFull)); }},
      {"not-enough-room",
       [&] {
         DownloadFailure failure = Failure(DownloadProblem::NotEnoughRoom);
         failure.neededBytes = 6'462'597'532;
         failure.availableBytes = 1'234'567'890;
         launcher->OnDownloadFail(failure);
       }},
      {"file-unwritable", [&] { launcher->OnDownloadFail(Failure(DownloadProblem::FileUnwritable)); }},
      {"download-unreachable", [&] { launcher->OnDownloadFail(Failure(DownloadProblem::Unreachable)); }},
      {"unpack-failed", [&] { launcher->OnUnzipFail(L"/nonexistent/qeld.cache", ""); }},
      {"damaged",
       [&] {
         launcher->OnUnzipFail(L"/nonexistent/qeld.cache", "");
         launcher->OnUnzipFail(L"/nonexistent/qeld.cache", "");
       }},
  };
  int failed = 0;
  for (const auto& [name, report] : shots) {
    std::thread(report).join();
    screenshot::Pump(std::chrono::milliseconds(700));
    const std::string file = folder + "/message-" + name + ".png";
    if (!screenshot::SaveWindowPicture(launcher->GetHWND(), file)) ++failed;
    std::printf("%s\n", file.c_str());
  }
  return failed == 0 ? 0 : 1;
}
