// Skin toolkit timings: creating the main window from the skin package to its first paint, and
// one full layered repaint of the main and login windows. Needs an X display (DISPLAY).
//
//   xvfb-run -s "-screen 0 1920x1080x24" build/bench/skin/skin_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/module.h"
#include "platform/window/window.h"
#include "ui/window/window_impl_base.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace SkinUI;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A window built from a skin file in zip resource 102. It records when the windowinit notification
// arrives and counts ticks of the layered update timer, which OpenAndPaint and ServeUntilPainted
// read.
class SkinWindow : public WindowImplBase {
 public:
  explicit SkinWindow(std::wstring skin) : skin_(std::move(skin)) {}
  LPCWSTR GetWindowClassName() const override { return L"SkinBenchWindow"; }
  std::wstring GetSkinFolder() override { return L""; }
  std::wstring GetSkinFile() override { return skin_; }
  UILIB_RESOURCETYPE GetResourceType() const override { return UILIB_ZIPRESOURCE; }
  LPCWSTR GetResourceID() const override { return MAKEINTRESOURCEW(102); }
  void Notify(TNotifyUI& msg) override {
    if (msg.sType == L"windowinit") windowInit = Clock::now();
  }
  LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override {
    // Counts the tick and still passes the message to the base handler, which does the layered
    // update.
    if (uMsg == WM_TIMER && wParam == kLayeredUpdateTimerId) ++ticks;
    return WindowImplBase::MessageHandler(uMsg, wParam, lParam, bHandled);
  }
  Clock::time_point windowInit{};
  int ticks = 0;

 private:
  std::wstring skin_;
};

// Serves messages until the window has shown its first layered picture.
void ServeUntilPainted(SkinWindow& window) {
  // Exits only once at least one layered timer tick has come and the manager has no dirty area
  // left. It sleeps 200 µs when the queue is empty rather than spinning, and has no timeout.
  while (window.ticks == 0 || !RectIsEmpty(window.GetManager().GetDirtyRect())) {
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      CWindowManagerUI::DispatchLoopMessage(msg);
    else
      std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

struct FirstPaint {
  double created, windowInit, painted;
};

FirstPaint OpenAndPaint(SkinWindow& window) {
  const auto start = Clock::now();
  // Created with zero size and placed afterwards, so created covers Create alone.
  window.Create(nullptr, L"bench", WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, 0);
  const double created = MillisecondsSince(start);
  window.CenterWindow();
  ShowWindow(window.GetHWND(), SW_SHOW);
  ServeUntilPainted(window);
  const double painted = MillisecondsSince(start);
  // All three figures share one start; painted includes centring, showing and serving messages
  // until painted.
  return {created, std::chrono::duration<double, std::milli>(window.windowInit - start).count(), painted};
}

double ThreadCpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  // 2 s and 500000 ns give 2000.5 ms.
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // Takes the upper middle for even counts; for 200 rounds that is the 101st sorted value.
  return values[values.size() / 2];
}

// Medians of wall-clock and thread CPU time (the machine may be shared).
std::pair<double, double> RepaintMilliseconds(SkinWindow& window, int rounds) {
  CWindowManagerUI& pm = window.GetManager();
  RECT client;
  GetClientRect(window.GetHWND(), &client);
  std::vector<double> wall, cpu;
  for (int i = 0; i < rounds; ++i) {
    // Invalidated outside the timed region, so each round repaints the whole client area and only
    // the paint is timed.
    pm.Invalidate(client);
    const auto start = Clock::now();
    // Thread CPU time leaves out time spent by other processes on the machine, unlike the
    // wall-clock figure.
    const double cpuStart = ThreadCpuMilliseconds();
    pm.PaintLayered();
    cpu.push_back(ThreadCpuMilliseconds() - cpuStart);
    wall.push_back(MillisecondsSince(start));
  }
  return {Median(wall), Median(cpu)};
}

}  // namespace

int main() {
  CWindowManagerUI::SetInstance(GetModuleHandleW(nullptr));
  // The first window of the process also opens the display connection and the font machinery.
  SkinWindow main(L"skin.xml");
  const FirstPaint cold = OpenAndPaint(main);
  if (!main.GetHWND() || !main.GetManager().GetRoot()) {
    std::fprintf(stderr, "no main window (is DISPLAY set?)\n");
    return 1;
  }
  // A second window from the same skin shows the cost once the process-wide setup done by the
  // first window is already paid.
  SkinWindow again(L"skin.xml");
  const FirstPaint warm = OpenAndPaint(again);
  SkinWindow login(L"login.xml");
  // Its first-paint figures are not printed; it is opened so its repaint can be measured below.
  OpenAndPaint(login);

  std::printf("main window, first in the process: created %.2f ms, windowinit %.2f ms, first picture %.2f ms\n",
              cold.created, cold.windowInit, cold.painted);
  std::printf("main window, second:               created %.2f ms, windowinit %.2f ms, first picture %.2f ms\n",
              warm.created, warm.windowInit, warm.painted);
  // main and login are still open from above, so their managers and roots are live.
  const auto [mainWall, mainCpu] = RepaintMilliseconds(main, 200);
  const auto [loginWall, loginCpu] = RepaintMilliseconds(login, 200);
  std::printf(
      "full layered repaint, median of 200: main 800x400 %.3f ms (cpu %.3f ms), login 1280x720 %.3f ms (cpu %.3f ms)\n",
      mainWall, mainCpu, loginWall, loginCpu);
  std::printf("(goals: first paint under 50 ms, repaint under 2 ms)\n");
  // Returns 0 whether or not the goals were met.
  return 0;
}
