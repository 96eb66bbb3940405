// The main window from the packaged skin, on a private X server: its pixels on screen match the
// composition of the skin's pictures, it is repainted only while something is dirty, and the
// picture nothing refers to is never loaded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/window/window.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/skin_fixtures.h"
#include "tests/ui/window_testing.h"
#include "ui/control/progress.h"
#include "ui/render/picture.h"
#include "ui/skin/skin_source.h"
#include "ui/window/window_impl_base.h"

// Last: it brings in Xlib.
#include "tests/support/on_private_display.h"

namespace {

using namespace SkinUI;
using skin_testing::PumpFor;
using skin_testing::PumpUntil;
using namespace std::chrono_literals;

class MainWindow : public WindowImplBase {
 public:
  LPCWSTR GetWindowClassName() const override { return L"QeldGameLauncherVantu"; }
  std::wstring GetSkinFolder() override { return L""; }
  std::wstring GetSkinFile() override { return L"skin.xml"; }
  UILIB_RESOURCETYPE GetResourceType() const override { return UILIB_ZIPRESOURCE; }
  LPCWSTR GetResourceID() const override { return MAKEINTRESOURCEW(102); }
  void Notify(TNotifyUI& msg) override { windowInits += msg.sType == L"windowinit"; }
  // The window's message filter: counts the layered refresh ticks too.
  LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override {
    ticks += uMsg == WM_TIMER && wParam == kLayeredUpdateTimerId;
    return WindowImplBase::MessageHandler(uMsg, wParam, lParam, bHandled);
  }
  int windowInits = 0;
  int ticks = 0;
};

// A premultiplied picture pixel drawn over another (source-over).
std::uint32_t Over(std::uint32_t top, std::uint32_t under) {
  const std::uint32_t keep = 255 - (top >> 24);
  std::uint32_t out = 0;
  for (int shift : {0, 8, 16, 24}) {
    const std::uint32_t c = ((top >> shift) & 0xFF) + ((under >> shift) & 0xFF) * keep / 255;
    out |= std::min<std::uint32_t>(c, 255) << shift;
  }
  return out;
}

class MainWindowOnScreen : public testing_support::OnPrivateDisplay {
 protected:
  static void SetUpTestSuite() {
    OnPrivateDisplay::SetUpTestSuite();
    skin_testing::OpenPackagedSkin();
  }

  std::shared_ptr<const Picture> Load(const wchar_t* name) {
    std::string bytes;
    std::wstring error;
    EXPECT_TRUE(CurrentSkinSource().Read(name, 64 << 20, bytes, error));
    return DecodePicture(bytes);
  }

  static void ExpectColourNear(std::uint32_t actual, std::uint32_t expected, int tolerance, const char* where) {
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(static_cast<int>((actual >> shift) & 0xFF), static_cast<int>((expected >> shift) & 0xFF), tolerance)
          << where << std::hex << " actual " << actual << " expected " << (expected & 0xFFFFFF);
  }
};

TEST_F(MainWindowOnScreen, PixelsMatchTheSkinsCompositionAndFollowTheProgress) {
  MainWindow window;
  ASSERT_NE(window.Create(nullptr, L"QeldGameLauncherVantu", WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, 0), nullptr);
  const HWND hwnd = window.GetHWND();
  CWindowManagerUI& pm = window.GetManager();
  window.CenterWindow();
  ShowWindow(hwnd, SW_SHOW);
  ASSERT_TRUE(PumpUntil([&] { return window.windowInits > 0 && RectIsEmpty(pm.GetDirtyRect()) && window.ticks > 0; }));
  XSync(x_, False);

  RECT rc;
  GetWindowRect(hwnd, &rc);
  EXPECT_EQ(rc.right - rc.left, 800);
  EXPECT_EQ(rc.bottom - rc.top, 400);
  EXPECT_TRUE(GetWindowLongW(hwnd, GWL_EXSTYLE) & static_cast<LONG>(WS_EX_LAYERED));

  const auto background = Load(L"background.png");
  const auto group = Load(L"group.png");
  const auto progressBg = Load(L"progress_bg.png");
  const auto progressFore = Load(L"progress_fore.png");
  ASSERT_TRUE(background && group && progressBg && progressFore);
  ASSERT_EQ(background->at(100, 200) >> 24, 255u);  // the probes lie where the window is opaque
  ASSERT_EQ(background->at(510, 327) >> 24, 255u);
  ASSERT_EQ(background->at(345, 256) >> 24, 255u);

  ExpectColourNear(ScreenAt(hwnd, {100, 200}), background->at(100, 200), 2, "background");
  ExpectColourNear(ScreenAt(hwnd, {510, 327}), Over(group->at(85, 27), background->at(510, 327)), 2, "group button");
  ExpectColourNear(ScreenAt(hwnd, {345, 256}), Over(progressBg->at(10, 3), background->at(345, 256)), 2, "empty bar");

  // Idle: no refresh ticks while nothing is dirty.
  window.ticks = 0;
  PumpFor(300ms);
  EXPECT_EQ(window.ticks, 0);

  // A new value reaches the screen through the refresh: the fill covers 42 % of the bar.
  static_cast<CProgressUI*>(pm.FindControl(L"Progress"))->SetValue(42);
  ASSERT_TRUE(PumpUntil([&] { return window.ticks > 0 && RectIsEmpty(pm.GetDirtyRect()); }));
  XSync(x_, False);
  const std::uint32_t fore = progressFore->at(progressFore->width / 2, 3);
  ExpectColourNear(ScreenAt(hwnd, {335 + 73, 256}), Over(fore, background->at(335 + 73, 256)), 12, "filled bar");
  ExpectColourNear(ScreenAt(hwnd, {335 + 200, 256}), Over(progressBg->at(200, 3), background->at(335 + 200, 256)), 2,
                   "unfilled bar");

  EXPECT_EQ(window.windowInits, 1);
  EXPECT_TRUE(pm.GetPictureCache().WasLoaded(PictureDescriptor::Parse(L"file='background.png'")));
  EXPECT_FALSE(pm.GetPictureCache().WasLoaded(PictureDescriptor::Parse(L"close.png")));
  EXPECT_FALSE(pm.GetPictureCache().WasLoaded(PictureDescriptor::Parse(L"file='close.png'")));

  // Escape closes the window like any other close.
  PostMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(hwnd); }));
}

}  // namespace
