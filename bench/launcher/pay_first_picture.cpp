/*
 * Measures how long a pay window takes to show its page. A one-colour page is served from a
 * loopback HTTP server on a background thread, and a popup window is created to own the pay
 * window. A PayWindow is then pointed at the served URL. Messages are pumped while the browser's
 * top left pixel is sampled, until it equals the page colour or 30 seconds pass. Elapsed
 * milliseconds are printed only on success, and the windows are destroyed before the server is
 * stopped and its thread joined.
 */
#include "bench/launcher/pay_first_picture.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/com/com_ptr.h"
#include "platform/kernel/module.h"
#include "platform/window/window.h"
#include "ui/core/window_manager.h"
#include "ui/render/dib_canvas.h"
#include "web/pay_window.h"
#include "web/web_browser_ex.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

// Must equal the background in the served page's style attribute (#3366cc), since the sampled
// pixel is compared with it after its top byte is masked off.
constexpr std::uint32_t kPageColour = 0x3366CC;

// The colour of the browser area's top left pixel (0xRRGGBB); 0xFFFFFFFF when there is none yet.
std::uint32_t BrowserPixel(CWebBrowserExUI* browser) {
  platform::ComPtr<IViewObject> view;
  // The sentinel has its top byte set, so it can never equal a masked 24-bit colour such as
  // kPageColour.
  if (!browser || FAILED(browser->GetControl(IID_IViewObject, reinterpret_cast<void**>(view.put()))) || !view)
    return 0xFFFFFFFFu;
  SkinUI::DibCanvas canvas(1, 1);
  const RECT bounds{0, 0, 1, 1};
  // Cleared before drawing, so the pixel read at the end shows only what this Draw call painted.
  canvas.Clear(bounds);
  view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, canvas.dc(), &bounds, nullptr, nullptr, 0);
  // The top byte of the DIB pixel is dropped so only the 0xRRGGBB part is compared.
  return canvas.row(0)[0] & 0xFFFFFFu;
}

}  // namespace

int RunPayFirstPicture() {
  httplib::Server server;
  server.Get("/pay/", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("<!doctype html><body style='margin:0;background:#3366cc'></body>", "text/html");
  });
  // Picks any free loopback port, which goes into the URL below; listen_after_bind blocks until
  // stop(), so it runs on its own thread that captures the server by reference.
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });

  SkinUI::CWindowManagerUI::SetInstance(GetModuleHandleW(nullptr));
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = L"BenchGameWindow";
  RegisterClassExW(&wc);
  HWND game = CreateWindowExW(0, L"BenchGameWindow", L"Ormavel", WS_POPUP | WS_VISIBLE, 100, 100, 800, 600, nullptr,
                              nullptr, nullptr, nullptr);

  // Taken before the PayWindow is constructed, so the figure includes construction, window
  // creation and browser start.
  const auto start = Clock::now();
  auto pay = std::make_unique<PayWindow>();
  pay->mLoadUrl = "http://127.0.0.1:" + std::to_string(port) + "/pay/";
  pay->Create(game, L"pay", WS_POPUPWINDOW | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_DLGFRAME,
              WS_EX_WINDOWEDGE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr);
  pay->CenterWindow();
  ::ShowWindow(pay->GetHWND(), SW_SHOW);

  bool shown = false;
  // Each pass checks the pixel, drains every queued message, then sleeps 1 ms, so the measurement
  // is at best about a millisecond coarse.
  while (Clock::now() - start < std::chrono::seconds(30)) {
    if (BrowserPixel(pay->mBrowser) == kPageColour) {
      shown = true;
      break;
    }
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) SkinUI::CWindowManagerUI::DispatchLoopMessage(msg);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (shown) std::printf("%.1f\n", ms);
  // Teardown runs in order: the pay window is destroyed and freed before its owner window, and
  // stop() comes before join() because listen_after_bind returns only after stop.
  DestroyWindow(pay->GetHWND());
  pay.reset();
  DestroyWindow(game);
  server.stop();
  serving.join();
  // Exit status is 0 only when the page colour was seen within 30 seconds.
  return shown ? 0 : 1;
}

}  // namespace bench
