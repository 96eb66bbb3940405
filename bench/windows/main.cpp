// Window layer figures: the idle cost of a layered window with a 10 ms refresh timer, and the
// time of one layered update (MIT-SHM, against plain XPutImage as the baseline).
// Run under an X server: xvfb-run -a -s "-screen 0 2560x1440x24" build/bench/windows/bench_windows
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/last_error.h"
#include "platform/window/layered.h"
#include "platform/window/window.h"

namespace {

// Timer id set in idleCost and matched in proc; a WM_TIMER with any other id goes to
// DefWindowProcW.
constexpr UINT_PTR kRefreshTimer = 8192;
// Starts true so the first tick paints once; proc clears it and nothing here sets it again, so
// every later tick only returns, which is the idle cost being measured.
bool dirty = true;
// Shared between idleCost's thread and proc: the picture must be selected into it before SetTimer,
// or the first tick paints from an empty DC.
HDC pictureDc = nullptr;

// CPU time of the calling thread only, so idleCost counts the window thread's own work, not the
// whole process.
double threadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// A skin-like picture: opaque with rounded transparent corners, so the window gets a shape.
HBITMAP makePicture(HDC dc, int width, int height, std::uint32_t seed) {
  BITMAPINFO info{};
  info.bmiHeader.biWidth = width;
  // A negative height makes the DIB top-down, so px row y is screen row y.
  info.bmiHeader.biHeight = -height;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* px = static_cast<std::uint32_t*>(bits);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // cx and cy are the distances to the nearest left/right and top/bottom edges, so one test
      // covers all four corners.
      const int cx = std::min(x, width - 1 - x), cy = std::min(y, height - 1 - y);
      // Corner pixels outside a radius-12 circle centred 12 pixels in: at cx=cy=0, 144+144=288>144
      // is cut; at cx=cy=5, 49+49=98 stays.
      const bool corner = cx < 12 && cy < 12 && (12 - cx) * (12 - cx) + (12 - cy) * (12 - cy) > 144;
      // Cut pixels are fully transparent; the rest are opaque with a colour varying by x, y and
      // seed.
      px[y * width + x] = corner ? 0u : 0xFF000000u | ((x * 3 + y + seed) & 0xFFFFFF);
    }
  return bitmap;
}

LRESULT proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER && wp == kRefreshTimer) {
    if (dirty && !IsIconic(hwnd)) {  // repaint only when something changed
      RECT r;
      GetClientRect(hwnd, &r);
      SIZE size{r.right, r.bottom};
      POINT src{0, 0};
      BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
      // The null destination point keeps the window where it is; the client size is copied from
      // pictureDc's origin.
      UpdateLayeredWindow(hwnd, nullptr, nullptr, &size, pictureDc, &src, 0, &blend, ULW_ALPHA);
      dirty = false;
    }
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

HWND makeLayered(int width, int height) {
  // Registered once per process; the measuring threads are joined one after the other, so these
  // calls never overlap.
  static bool registered = false;
  if (!registered) {
    WNDCLASSEXW wc;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = L"QeldBenchLayered";
    RegisterClassExW(&wc);
    registered = true;
  }
  HWND hwnd = CreateWindowExW(WS_EX_LAYERED, L"QeldBenchLayered", L"bench", WS_POPUP, 100, 100, width, height, nullptr,
                              nullptr, nullptr, nullptr);
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  return hwnd;
}

void idleCost() {
  std::thread([] {
    HWND hwnd = makeLayered(800, 400);
    if (!hwnd) return;
    pictureDc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = makePicture(pictureDc, 800, 400, 0);
    HGDIOBJ old = SelectObject(pictureDc, bitmap);
    SetTimer(hwnd, kRefreshTimer, 10, nullptr);
    const auto measure = std::chrono::seconds(10);
    MSG msg;
    // Let the first paint and its events pass, then measure the idle loop.
    const auto warm = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < warm && GetMessageW(&msg, nullptr, 0, 0)) DispatchMessageW(&msg);
    int ticks = 0;
    // Taken after the warm-up, so the first paint is not counted.
    const double cpu0 = threadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < measure && GetMessageW(&msg, nullptr, 0, 0)) {
      // At 10 ms a full run gives about 1000 ticks in 10 s.
      ticks += msg.message == WM_TIMER;
      DispatchMessageW(&msg);
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = threadCpuSeconds() - cpu0;
    std::printf(
        "idle layered 800x400 window, 10 ms timer, repaint only when dirty: %.2f %% of a core "
        "(%d ticks in %.1f s, goal < 1 %%)\n",
        100.0 * cpu / wall, ticks, wall);
    KillTimer(hwnd, kRefreshTimer);
    DestroyWindow(hwnd);
    // The bitmap is put back out of the DC before it is deleted.
    SelectObject(pictureDc, old);
    DeleteObject(bitmap);
    DeleteDC(pictureDc);
  }).join();
}

// Median milliseconds of one UpdateLayeredWindow, alternating two pictures.
double updateTime(int width, int height) {
  // Stays -1 when no window could be made.
  double median = -1;
  std::thread([&] {
    HWND hwnd = makeLayered(width, height);
    if (!hwnd) {
      std::printf("no window: error %u\n", GetLastError());
      return;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    // Different seeds, so each update sends different pixels.
    HBITMAP pictures[2] = {makePicture(dc, width, height, 0), makePicture(dc, width, height, 77)};
    HGDIOBJ old = SelectObject(dc, pictures[0]);
    SIZE size{width, height};
    POINT src{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    std::vector<double> times;
    // 220 runs, the first 20 dropped as warm-up, leaving 200 samples; the median is then
    // times[100].
    for (int i = 0; i < 220; ++i) {
      SelectObject(dc, pictures[i & 1]);
      const auto t0 = std::chrono::steady_clock::now();
      UpdateLayeredWindow(hwnd, nullptr, nullptr, &size, dc, &src, 0, &blend, ULW_ALPHA);
      const auto t1 = std::chrono::steady_clock::now();
      if (i >= 20) times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    std::sort(times.begin(), times.end());
    median = times[times.size() / 2];
    SelectObject(dc, old);
    DeleteObject(pictures[0]);
    DeleteObject(pictures[1]);
    DeleteDC(dc);
    DestroyWindow(hwnd);
  }).join();
  return median;
}

}  // namespace

int main() {
  // Without a display the program reports it and exits with 0.
  if (!std::getenv("DISPLAY")) {
    std::printf("no X display: run under xvfb-run\n");
    return 0;
  }
  idleCost();
  for (auto [w, h] : {std::pair{800, 400}, std::pair{1280, 720}}) {
    // The first run leaves QELD_NO_SHM unset and the second sets it, giving the two figures
    // printed as MIT-SHM and XPutImage.
    unsetenv("QELD_NO_SHM");
    const double shm = updateTime(w, h);  // each run is a new thread with its own connection
    setenv("QELD_NO_SHM", "1", 1);
    const double plain = updateTime(w, h);
    std::printf(
        "one layered update %dx%d: %.3f ms with MIT-SHM (goal < 1 ms), %.3f ms with XPutImage; "
        "ratio %.1fx\n",
        w, h, shm, plain, plain / shm);
  }
  return 0;
}
