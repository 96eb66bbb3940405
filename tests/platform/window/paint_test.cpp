/*
 * Checks painting. Showing or invalidating a window brings WM_PAINT with the right update
 * rectangle, and the colour drawn reaches the X server, where WindowPixels reads it back through a
 * separate connection. The fixture's handler fills the update area with color_ and records each
 * rcPaint, so a test changes color_ between paints to tell old pixels from new ones.
 * WM_PRINTCLIENT fills a fixed colour into the DC it is given.
 */
#include "platform/window/paint.h"

#include <gtest/gtest.h>

#include "platform/window/window.h"
#include "tests/support/server_pixels.h"
#include "tests/support/test_window.h"

using namespace std::chrono_literals;
using testing_support::PumpUntil;
using testing_support::recorder;
using testing_support::RecordingClass;
using testing_support::WindowPixels;

namespace {

class PaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    recorder().clear();
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr) << "these tests need an X server (DISPLAY)";
    // Paints the update area in the colour of the moment and remembers each rcPaint.
    recorder().setHandler([this](HWND hwnd, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
      if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        painted_.push_back(ps.rcPaint);
        HBRUSH brush = CreateSolidBrush(color_);
        RECT all{0, 0, 1000, 1000};
        FillRect(hdc, &all, brush);  // clipped to the update area
        DeleteObject(brush);
        EndPaint(hwnd, &ps);
        return 0;
      }
      if (msg == WM_PRINTCLIENT) {
        HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
        RECT all{0, 0, 4, 4};
        FillRect(reinterpret_cast<HDC>(wp), &all, brush);
        DeleteObject(brush);
        return 0;
      }
      return std::nullopt;
    });
  }
  void TearDown() override {
    if (hwnd_) DestroyWindow(hwnd_);
    recorder().setHandler(nullptr);
    if (display_) XCloseDisplay(display_);
  }
  Display* display_ = nullptr;
  HWND hwnd_ = nullptr;
  // 200 is 0xC8, so this green reads back as 0x00C800 once the top byte of a pixel is masked off.
  COLORREF color_ = RGB(0, 200, 0);
  std::vector<RECT> painted_;
};

TEST_F(PaintTest, ShowingAndInvalidatingBringWmPaintAndThePixelsReachTheScreen) {
  hwnd_ = CreateWindowExW(0, RecordingClass(), L"paint", WS_POPUP, 20, 20, 40, 30, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd_, nullptr);
  // Pumps for the full 100 ms, since the predicate is never true.
  PumpUntil([] { return false; }, 100ms);
  EXPECT_TRUE(painted_.empty());  // hidden windows are not painted
  ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
  ASSERT_TRUE(PumpUntil([&] { return painted_.size() == 1; }));
  EXPECT_EQ(painted_[0].right, 40);
  EXPECT_EQ(painted_[0].bottom, 30);
  // Pixels are row-major with a width of 40: index 15 * 40 + 20 is row 15, column 20.
  EXPECT_EQ(WindowPixels(display_, hwnd_, 40, 30)[15 * 40 + 20] & 0xFFFFFF, 0x00C800u);

  color_ = RGB(200, 0, 0);
  RECT part{5, 6, 15, 16};
  InvalidateRect(hwnd_, &part, FALSE);
  UpdateWindow(hwnd_);  // paints now, without the loop
  ASSERT_EQ(painted_.size(), 2u);
  EXPECT_EQ(painted_[1].left, 5);
  EXPECT_EQ(painted_[1].top, 6);
  EXPECT_EQ(painted_[1].right, 15);
  EXPECT_EQ(painted_[1].bottom, 16);
  // Row 10, column 10 lies inside {5, 6, 15, 16}; row 20, column 30 lies outside it.
  auto pixels = WindowPixels(display_, hwnd_, 40, 30);
  EXPECT_EQ(pixels[10 * 40 + 10] & 0xFFFFFF, 0xC80000u);  // inside the invalid part: repainted
  EXPECT_EQ(pixels[20 * 40 + 30] & 0xFFFFFF, 0x00C800u);  // outside: kept

  // Nothing invalid: no further WM_PAINT.
  PumpUntil([] { return false; }, 100ms);
  EXPECT_EQ(painted_.size(), 2u);
  InvalidateRect(hwnd_, nullptr, FALSE);
  // Validating right after invalidating leaves nothing to paint.
  ValidateRect(hwnd_, nullptr);
  PumpUntil([] { return false; }, 100ms);
  EXPECT_EQ(painted_.size(), 2u);
}

TEST_F(PaintTest, WmPrintDrawsTheClientIntoAGivenDc) {
  hwnd_ = CreateWindowExW(0, RecordingClass(), L"print", WS_POPUP, 0, 0, 4, 4, nullptr, nullptr, nullptr, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
  HGDIOBJ old = SelectObject(dc, bitmap);
  SendMessageW(hwnd_, WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_CHILDREN | PRF_OWNED);
  BITMAP info;
  GetObjectW(bitmap, sizeof info, &info);
  // RGB(1, 2, 3) appears as 0x010203 with a full alpha byte; index 5 is row 1, column 1 of the
  // bitmap, which is 4 pixels wide.
  EXPECT_EQ(static_cast<std::uint32_t*>(info.bmBits)[5], 0xFF010203u);
  // PRF_CHECKVISIBLE skips a hidden window.
  SendMessageW(hwnd_, WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CHECKVISIBLE | PRF_CLIENT);
  // Only the first WM_PRINT reached WM_PRINTCLIENT: the window was never shown, so the second one
  // was skipped.
  EXPECT_EQ(recorder().of(WM_PRINTCLIENT).size(), 1u);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

}  // namespace
