// Takes a screenshot of the login window showing the local publisher's login page.
//
//   XDG_CACHE_HOME=$(mktemp -d) xvfb-run -a -s "-screen 0 1920x1080x24"
//       build/tools/screenshot/login-window-shot docs/screenshots/login-window.png
//   (one command; XDG_CACHE_HOME keeps the browser's profile out of the real cache folder)
//
// Serves the publisher's login page on a loopback port, opens the login window on it, waits until
// the page has asked the bridge for the client configuration and the picture has settled, then
// saves the window's rectangle of the screen with ImageMagick's `import`. Exit code 0 on success.
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/kernel/debug_output.h"
#include "platform/kernel/module.h"
#include "tools/publisher/pages.h"
#include "tools/screenshot/window_picture.h"
#include "ui/core/window_manager.h"
#include "web/login_window.h"

namespace {

// Serves the thread's messages for `duration`, or until `done` holds.
template <typename Done>
bool Pump(std::chrono::milliseconds duration, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + duration;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    if (msg.message == WM_QUIT) return false;
    SkinUI::CWindowManagerUI::DispatchLoopMessage(msg);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
    return 2;
  }
  httplib::Server server;
  server.Get("/web-sdk/", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(publisher::LoginPage(), "text/html; charset=utf-8");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });

  bool asked = false;
  platform::SetDebugOutputHook([&](std::string_view line) { asked = asked || line == "init_client. "; });

  SkinUI::CWindowManagerUI::SetInstance(GetModuleHandleW(nullptr));
  LoginWindow window("http://127.0.0.1:" + std::to_string(port) + "/web-sdk/", "3f2a9c4e-1b7d-4e8a-9c0f-5d6e7a8b9c01");
  window.Create(nullptr, L"QeldGameLauncherVantu", WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, 0);
  window.CenterWindow();
  ShowWindow(window.GetHWND(), SW_SHOW);

  const bool loaded = Pump(std::chrono::seconds(60), [&] { return asked; });
  Pump(std::chrono::milliseconds(1500), [] { return false; });  // the page's answers and a few refreshes

  int status = 1;
  if (loaded) {
    status = screenshot::SaveWindowPicture(window.GetHWND(), argv[1]) ? 0 : 1;
  } else {
    std::fprintf(stderr, "the login page did not load\n");
  }
  platform::SetDebugOutputHook({});
  DestroyWindow(window.GetHWND());
  server.stop();
  serving.join();
  return status;
}
