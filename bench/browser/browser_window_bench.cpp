// The launcher's CPU while a static page is shown in a layered toolkit window: the login window's
// layout (1280x720 layered, a 540x558 browser control), the host window's 50 ms refresh and the
// window's 10 ms refresh running as in the launcher. Goal: under 2 % of a core.
// Then, with a page that changes its colour now and then: the time from a new picture of the page
// to the layered picture showing it. Goal: within the host's 50 ms tick and one 10 ms refresh.
// Run under an X server: xvfb-run -a -s "-screen 0 2560x1440x24" build/bench/browser/browser_window_bench
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/com/com_ptr.h"
#include "platform/com/com_runtime.h"
#include "tests/support/http_test_server.h"
#include "ui/control/web_browser.h"
#include "ui/render/dib_canvas.h"
#include "ui/skin/skin_source.h"
#include "ui/window/window_impl_base.h"

namespace {

using Clock = std::chrono::steady_clock;

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

class BenchWindow : public SkinUI::WindowImplBase {
 public:
  LPCWSTR GetWindowClassName() const override { return L"BrowserBenchWindow"; }
  std::wstring GetSkinFolder() override { return L""; }
  std::wstring GetSkinFile() override { return L"bench.xml"; }
  void InitWindow() override {
    browser = static_cast<SkinUI::CWebBrowserUI*>(pm_.FindControl(L"browser"));
    if (browser) browser->Navigate2(url.c_str());
  }
  std::wstring url;
  SkinUI::CWebBrowserUI* browser = nullptr;
};

// Serves messages as the launcher's loop does, for `time`.
void RunLoop(std::chrono::milliseconds time) {
  const auto end = Clock::now() + time;
  // A thread timer bounds each wait (GetMessageW cannot time out); it costs far less than the
  // host window's own 50 ms timer.
  const UINT_PTR wake = SetTimer(nullptr, 0, 100, nullptr);
  while (Clock::now() < end) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) SkinUI::CWindowManagerUI::DispatchLoopMessage(msg);
    WaitMessage();
  }
  KillTimer(nullptr, wake);
}

}  // namespace

int main() {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "needs an X server (run under xvfb-run)\n");
    return 1;
  }
  testing_support::HttpTestServer server;
  server.Get("/page", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("<html><body style='background:#3366cc'><h1>Login</h1><input></body></html>", "text/html");
  });
  server.Get("/changing", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(
        "<html><body style='margin:0;background:#ff0000'><script>setInterval(function () {"
        " var s = document.body.style; s.background = s.background == 'rgb(255, 0, 0)' ?"
        " '#00ff00' : '#ff0000'; }, 300);</script></body></html>",
        "text/html");
  });
  server.start();

  char folder[] = "/tmp/browser-window-bench-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  setenv("XDG_CACHE_HOME", folder, 1);
  {
    std::ofstream skin(std::filesystem::path(folder) / "bench.xml");
    skin << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<Window size=\"1280,720\" layeredimage=\"color='#FF000000'\">\n"
            "  <Container bkimage=\"color='#FF204060'\">\n"
            "    <WebBrowser float=\"true\" pos=\"120,110,660,668\" name=\"browser\" delaycreate=\"false\" />\n"
            "  </Container>\n"
            "</Window>\n";
  }
  SkinUI::SetSkinResourcePath(folder);
  CoInitialize(nullptr);
  {
    BenchWindow window;
    window.url = platform::FromUtf8(server.url("/page"));
    const auto start = Clock::now();
    if (!window.Create(nullptr, L"bench", WS_POPUP, 0, 0, 0, 0, 0)) {
      std::fprintf(stderr, "no window\n");
      return 1;
    }
    window.ShowWindow(true, false);
    // Wait until the page shows in the layered picture.
    auto shown = [&] {
      const auto& picture = window.GetManager().GetLayeredPicture();
      return picture.width() > 200 && (picture.row(200)[200] & 0xFFFFFFu) == 0x3366CCu;
    };
    while (!shown() && Clock::now() - start < std::chrono::seconds(60)) RunLoop(std::chrono::milliseconds(5));
    if (!shown()) {
      std::fprintf(stderr, "the page never showed\n");
      return 1;
    }
    std::printf("window with browser, first page picture in the layered window: %8.1f ms\n",
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    RunLoop(std::chrono::seconds(2));  // let the page settle

    const auto seconds = std::chrono::seconds(10);
    const double cpuStart = cpuSeconds();
    const auto wallStart = Clock::now();
    RunLoop(seconds);
    const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
    std::printf("launcher CPU, static page in a layered window:                 %8.2f %% of a core (goal < 2 %%)\n",
                100.0 * (cpuSeconds() - cpuStart) / wall);

    // The page's own picture (drawn from the browser object) against the layered picture.
    window.browser->Navigate2(platform::FromUtf8(server.url("/changing")).c_str());
    platform::ComPtr<IViewObject> view;
    window.browser->GetControl(IID_IViewObject, reinterpret_cast<void**>(view.put()));
    SkinUI::DibCanvas probe(540, 558);
    const RECT bounds{0, 0, 540, 558};
    auto pageColour = [&] {
      view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, probe.dc(), &bounds, nullptr, nullptr, 0);
      return probe.row(100)[100] & 0xFFFFFFu;
    };
    auto layeredColour = [&] { return window.GetManager().GetLayeredPicture().row(210)[220] & 0xFFFFFFu; };
    std::vector<double> lags;
    std::uint32_t shownColour = layeredColour();
    while (lags.size() < 20 && Clock::now() - wallStart < std::chrono::seconds(60)) {
      std::uint32_t colour = pageColour();
      if (colour == shownColour || (colour != 0xFF0000u && colour != 0x00FF00u)) {
        RunLoop(std::chrono::milliseconds(1));
        continue;
      }
      const auto changed = Clock::now();
      while (layeredColour() != colour && Clock::now() - changed < std::chrono::seconds(2))
        RunLoop(std::chrono::milliseconds(1));
      shownColour = layeredColour();
      if (shownColour == colour)
        lags.push_back(std::chrono::duration<double, std::milli>(Clock::now() - changed).count());
    }
    std::sort(lags.begin(), lags.end());
    if (lags.empty())
      std::printf("the layered picture never followed the page\n");
    else
      std::printf(
          "layered picture after a new page picture, %zu changes: median %.0f ms, max %.0f ms (goal <= 60 ms)\n",
          lags.size(), lags[lags.size() / 2], lags.back());
    DestroyWindow(window.GetHWND());
  }
  CoUninitialize();
  std::filesystem::remove_all(folder);
}
