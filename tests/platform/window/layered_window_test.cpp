/*
 * Checks layered windows on the X server from DISPLAY, which must offer a 32-bit visual.
 * UpdateLayeredWindow copies premultiplied ARGB pixels from a DIB section selected into a memory
 * DC, and the result is read back from the server with WindowPixels and InsideShape. The fixture
 * builds one 60x40 picture in SetUp and in TearDown frees DC, bitmap, window and connection. Tests
 * cover byte round trip and alpha shaping, the same bytes without MIT-SHM and constant opacity.
 * They also cover moving and exposure repair without WM_PAINT, banded upload of a large picture,
 * and shared memory dropped while hidden.
 */
#include "platform/window/layered.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>

#include "platform/window/window.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/server_pixels.h"
#include "tests/support/test_window.h"

using testing_support::InsideShape;
using testing_support::recorder;
using testing_support::RecordingClass;
using testing_support::WindowPixels;

namespace {

constexpr int kW = 60, kH = 40;

class LayeredWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr) << "these tests need an X server (DISPLAY)";
    XVisualInfo templ{};
    templ.depth = 32;
    int n = 0;
    // Only the count matters: n stays 0 when no visual of depth 32 exists, and the returned list
    // is freed at once.
    XVisualInfo* info = XGetVisualInfo(display_, VisualDepthMask, &templ, &n);
    if (info) XFree(info);
    ASSERT_GT(n, 0) << "the server offers no 32-bit visual";
    hwnd_ = CreateWindowExW(WS_EX_LAYERED, RecordingClass(), L"layered", WS_POPUP, 30, 40, kW, kH, nullptr, nullptr,
                            nullptr, nullptr);
    ASSERT_NE(hwnd_, nullptr);
    ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO bmi{};
    bmi.bmiHeader.biWidth = kW;
    // A negative height makes the DIB top-down, so row y starts at pixels_[y * kW].
    bmi.bmiHeader.biHeight = -kH;
    bitmap_ = CreateDIBSection(dc_, &bmi, DIB_RGB_COLORS, reinterpret_cast<void**>(&pixels_), nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
    // The picture: opaque everywhere but a transparent 10x10 top-left corner and a
    // half-transparent premultiplied stripe.
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        // As a 32-bit value: alpha 0xFF, red 0x20, green 0x40, blue 0xC0.
        std::uint32_t p = 0xFF2040C0u;
        if (x < 10 && y < 10) p = 0;
        // Rows 30 to 39 override the corner; alpha 0x80 with every colour byte no larger than it,
        // as premultiplied data needs.
        if (y >= 30) p = 0x80102060u;
        pixels_[y * kW + x] = p;
      }
  }
  void TearDown() override {
    if (dc_) {
      // The original bitmap is selected back before the DIB is deleted, since a bitmap still
      // selected into a DC must not be deleted.
      SelectObject(dc_, old_);
      DeleteObject(bitmap_);
      DeleteDC(dc_);
    }
    if (hwnd_) DestroyWindow(hwnd_);
    if (display_) XCloseDisplay(display_);
  }
  BOOL update(BYTE opacity) {
    POINT src{0, 0};
    SIZE size{kW, kH};
    // AC_SRC_ALPHA makes the per-pixel alpha count, and opacity scales the whole picture on top of
    // it.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, opacity, AC_SRC_ALPHA};
    return UpdateLayeredWindow(hwnd_, nullptr, nullptr, &size, dc_, &src, 0, &blend, ULW_ALPHA);
  }
  Display* display_ = nullptr;
  HWND hwnd_ = nullptr;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  std::uint32_t* pixels_ = nullptr;
};

TEST_F(LayeredWindowTest, PremultipliedBytesRoundTripAndAlphaShapesTheWindow) {
  ASSERT_TRUE(update(255));
  auto screen = WindowPixels(display_, hwnd_, kW, kH);
  ASSERT_EQ(screen.size(), static_cast<std::size_t>(kW * kH));
  // Pixel (30,20) lies in the opaque part.
  EXPECT_EQ(screen[20 * kW + 30], 0xFF2040C0u);      // opaque: exact
  EXPECT_EQ(screen[35 * kW + 30], 0x80102060u);      // half transparent: the premultiplied bytes as given
  EXPECT_FALSE(InsideShape(display_, hwnd_, 0, 0));  // the transparent corner is cut out
  EXPECT_FALSE(InsideShape(display_, hwnd_, 9, 9));
  EXPECT_TRUE(InsideShape(display_, hwnd_, 10, 0));
  EXPECT_TRUE(InsideShape(display_, hwnd_, 30, 35));  // semi-transparent still belongs to it
}

TEST_F(LayeredWindowTest, WithoutSharedMemoryTheBytesAreTheSame) {
  testing_support::ScopedEnv noShm("QELD_NO_SHM", "1");
  std::vector<std::uint32_t> screen;
  std::thread([&] {  // a new thread opens its own connection, which now does without MIT-SHM
    HWND other = CreateWindowExW(WS_EX_LAYERED, RecordingClass(), L"plain", WS_POPUP, 300, 40, kW, kH, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    ShowWindow(other, SW_SHOWNOACTIVATE);
    POINT src{0, 0};
    SIZE size{kW, kH};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // Uses the fixture's DC from the other thread; join makes the writes to screen visible after
    // it.
    ASSERT_TRUE(UpdateLayeredWindow(other, nullptr, nullptr, &size, dc_, &src, 0, &blend, ULW_ALPHA));
    screen = WindowPixels(display_, other, kW, kH);
    DestroyWindow(other);
  })
      .join();
  ASSERT_EQ(screen.size(), static_cast<std::size_t>(kW * kH));
  EXPECT_EQ(screen[20 * kW + 30], 0xFF2040C0u);
  EXPECT_EQ(screen[35 * kW + 30], 0x80102060u);
}

TEST_F(LayeredWindowTest, ConstantOpacityScalesEveryChannel) {
  ASSERT_TRUE(update(128));
  auto screen = WindowPixels(display_, hwnd_, kW, kH);
  const std::uint32_t p = screen[20 * kW + 30];
  // At opacity 128 each byte scales by 128/255: alpha 0xFF to 128, red 0x20 (32) to 16, blue 0xC0
  // (192) to 96, with one allowed for rounding.
  EXPECT_NEAR(static_cast<int>(p >> 24), 128, 1);
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 0x20 * 128 / 255, 1);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 0xC0 * 128 / 255, 1);
}

TEST_F(LayeredWindowTest, UpdatesMoveAndResizeAndExposureIsRepairedWithoutThePainter) {
  POINT to{200, 150};
  SIZE size{kW, kH};
  POINT src{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // The third argument moves the window to 200,150 in the same call that uploads the picture.
  ASSERT_TRUE(UpdateLayeredWindow(hwnd_, nullptr, &to, &size, dc_, &src, 0, &blend, ULW_ALPHA));
  RECT r;
  GetWindowRect(hwnd_, &r);
  EXPECT_EQ(r.left, 200);
  EXPECT_EQ(r.top, 150);
  // Cover the window with another client's window and take it away again.
  XSetWindowAttributes a{};
  a.override_redirect = True;
  a.background_pixel = 0;
  ::Window cover = XCreateWindow(display_, DefaultRootWindow(display_), 190, 140, 100, 100, 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
  // Override-redirect maps and raises the cover at once, with no window manager placing it.
  XMapRaised(display_, cover);
  XSync(display_, False);
  XDestroyWindow(display_, cover);
  XSync(display_, False);
  // Cleared after the cover is gone, so any WM_PAINT seen below would come from the repair.
  recorder().clear();
  testing_support::PumpUntil([&] { return WindowPixels(display_, hwnd_, kW, kH)[20 * kW + 30] == 0xFF2040C0u; });
  EXPECT_EQ(WindowPixels(display_, hwnd_, kW, kH)[20 * kW + 30], 0xFF2040C0u);
  EXPECT_TRUE(recorder().of(WM_PAINT).empty());
  // Without WS_EX_LAYERED the call is refused.
  SetWindowLongW(hwnd_, GWL_EXSTYLE, 0);
  EXPECT_FALSE(update(255));
}

// Shared-memory segments attached to this process.
int SharedMemorySegments() {
  std::ifstream maps("/proc/self/maps");
  int count = 0;
  // Each attached SysV shared-memory segment appears in /proc/self/maps as a line whose path
  // contains /SYSV.
  for (std::string line; std::getline(maps, line);) count += line.find("/SYSV") != std::string::npos;
  return count;
}

// The bytes of the shared-memory segments attached to this process.
std::size_t SharedMemoryBytes() {
  std::ifstream maps("/proc/self/maps");
  std::size_t bytes = 0;
  for (std::string line; std::getline(maps, line);) {
    if (line.find("/SYSV") == std::string::npos) continue;
    const auto dash = line.find('-');
    // A maps line starts with start-end in hexadecimal; end minus start is that mapping's size in
    // bytes.
    bytes += std::stoull(line.substr(dash + 1, line.find(' ') - dash - 1), nullptr, 16) -
             std::stoull(line.substr(0, dash), nullptr, 16);
  }
  return bytes;
}

// A picture larger than the put buffer travels in bands: every row arrives, the window's shared
// memory stays below the picture's size, and exposure is repaired from the program's pixels even
// after it deleted its bitmap.
TEST(LayeredWindowBands, ALargePictureArrivesWholeAndIsRepairedWithoutACopy) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  // 700 x 500 x 4 bytes = 1,400,000.
  constexpr int kWide = 700, kTall = 500;  // 1.4 MB of pixels
  HWND hwnd = CreateWindowExW(WS_EX_LAYERED, RecordingClass(), L"large", WS_POPUP, 50, 60, kWide, kTall, nullptr,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO bmi{};
  bmi.bmiHeader.biWidth = kWide;
  bmi.bmiHeader.biHeight = -kTall;
  std::uint32_t* pixels = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, reinterpret_cast<void**>(&pixels), nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (int y = 0; y < kTall; ++y)
    for (int x = 0; x < kWide; ++x) pixels[y * kWide + x] = 0xFF000000u | static_cast<std::uint32_t>(y << 8 | x % 256);
  const std::size_t before = SharedMemoryBytes();
  POINT src{0, 0};
  SIZE size{kWide, kTall};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(UpdateLayeredWindow(hwnd, nullptr, nullptr, &size, dc, &src, 0, &blend, ULW_ALPHA));
  // The growth in attached shared memory must stay below half the picture, 700,000 bytes, which
  // one buffer holding the whole picture would exceed.
  EXPECT_LT(SharedMemoryBytes() - before, static_cast<std::size_t>(kWide) * kTall * 4 / 2);
  const std::vector<std::uint32_t> expected(pixels, pixels + kWide * kTall);
  EXPECT_TRUE(WindowPixels(display, hwnd, kWide, kTall) == expected);

  SelectObject(dc, old);
  // The bitmap is gone before the exposure, so the repair cannot read from it.
  DeleteObject(bitmap);
  DeleteDC(dc);
  XSetWindowAttributes a{};
  a.override_redirect = True;
  ::Window cover = XCreateWindow(display, DefaultRootWindow(display), 40, 50, kWide + 20, kTall + 20, 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWOverrideRedirect, &a);
  XMapRaised(display, cover);
  XSync(display, False);
  XDestroyWindow(display, cover);
  XSync(display, False);
  EXPECT_TRUE(testing_support::PumpUntil([&] { return WindowPixels(display, hwnd, kWide, kTall) == expected; }));
  DestroyWindow(hwnd);
  XCloseDisplay(display);
}

TEST_F(LayeredWindowTest, AHiddenWindowKeepsNoPictureAndShowsItsNextOneWhenShownAgain) {
  ASSERT_TRUE(update(255));
  const int whileShown = SharedMemorySegments();
  ShowWindow(hwnd_, SW_HIDE);
  // Hiding releases exactly one segment.
  EXPECT_EQ(SharedMemorySegments(), whileShown - 1);
  ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
  // Changed while hidden; only the next update carries it to the screen.
  pixels_[20 * kW + 30] = 0xFF00FF00u;
  ASSERT_TRUE(update(255));
  // The new update attaches one segment again, back to the count while shown.
  EXPECT_EQ(SharedMemorySegments(), whileShown);
  EXPECT_TRUE(
      testing_support::PumpUntil([&] { return WindowPixels(display_, hwnd_, kW, kH)[20 * kW + 30] == 0xFF00FF00u; }));
}

}  // namespace
