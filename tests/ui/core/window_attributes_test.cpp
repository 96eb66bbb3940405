// The window attributes of the test skin on real windows of a private X server: what other
// clients read back (WM_HINTS, _NET_WM_USER_TIME, _NET_WM_WINDOW_OPACITY, the XShape bounding
// shape), what the screen shows (opacity without a compositor, the dirty outline) and resizing
// by the "sizebox" borders with the pointer.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/window.h"
#include "tests/ui/window_testing.h"
#include "ui/skin/skin_source.h"
#include "ui/window/window_impl_base.h"

// Last: they bring in Xlib, whose macros (None, Bool, Status ...) would clash with the headers above.
#include "tests/support/on_private_display.h"
#include "tests/support/server_pixels.h"

#include <X11/extensions/XTest.h>

namespace {

using namespace SkinUI;
using skin_testing::PumpFor;
using skin_testing::PumpUntil;
using skin_testing::TestWindow;
using namespace std::chrono_literals;

class WindowAttributes : public testing_support::OnPrivateDisplay {
 protected:
  static void SetUpTestSuite() {
    OnPrivateDisplay::SetUpTestSuite();
    SetSkinResourcePath(std::filesystem::path(QELD_SOURCE_DIR) / "tests/fixtures/skin_keys");
  }
  void TearDown() override {
    for (auto& window : windows_) skin_testing::DestroyTestWindow(*window);
    OnPrivateDisplay::TearDown();
  }

  TestWindow& Open(const std::wstring& skin) {
    windows_.push_back(std::make_unique<TestWindow>(skin));
    TestWindow& window = *windows_.back();
    EXPECT_NE(window.Create(nullptr, skin.c_str(), WS_POPUP, 0, 100, 100, 0, 0), nullptr);
    window.ShowWindow(true, true);
    EXPECT_TRUE(PumpUntil([&] { return window.Count(L"windowinit") == 1; }));
    PumpFor(100ms);  // the first layered refresh
    return window;
  }
  bool InShape(HWND hwnd, int x, int y) { return testing_support::InsideShape(x_, hwnd, x, y); }

  long Cardinal(HWND hwnd, const char* name) { return testing_support::CardinalProperty(x_, hwnd, name); }
  bool AcceptsInput(HWND hwnd) { return testing_support::AsksForInputFocus(x_, hwnd); }
  // Presses the left button at a screen point, moves it by (dx, dy) and releases it, serving the
  // window's messages in between as a player's drag would be served.
  void Drag(POINT from, int dx, int dy) {
    XTestFakeMotionEvent(x_, -1, from.x, from.y, CurrentTime);
    XTestFakeButtonEvent(x_, 1, True, CurrentTime);
    XFlush(x_);
    PumpFor(150ms);
    XTestFakeMotionEvent(x_, -1, from.x + dx, from.y + dy, CurrentTime);
    XFlush(x_);
    PumpFor(150ms);
    XTestFakeButtonEvent(x_, 1, False, CurrentTime);
    XFlush(x_);
    PumpFor(100ms);
  }

  std::vector<std::unique_ptr<TestWindow>> windows_;
};

// A colour as the screen shows it through a constant opacity without a compositor (over black).
std::uint32_t Dimmed(std::uint32_t rgb, unsigned opacity) {
  std::uint32_t out = 0;
  for (int shift : {0, 8, 16}) out |= ((((rgb >> shift) & 0xFF) * opacity + 127) / 255) << shift;
  return out;
}

TEST_F(WindowAttributes, NoActivateAndOpacityReachTheWindowsProperties) {
  const HWND keys = Open(L"keys.xml").GetHWND();  // noactivate, opacity 230
  // Shown with activation, it still leaves the X input focus where it was.
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(x_, &focus, &revert);
  EXPECT_NE(focus, testing_support::XidOf(keys));
  const HWND plain = Open(L"opacity.xml").GetHWND();  // opacity 128
  XGetInputFocus(x_, &focus, &revert);
  EXPECT_EQ(focus, testing_support::XidOf(plain));

  EXPECT_FALSE(AcceptsInput(keys));
  EXPECT_EQ(Cardinal(keys, "_NET_WM_USER_TIME"), 0);
  EXPECT_TRUE(AcceptsInput(plain));
  EXPECT_EQ(Cardinal(plain, "_NET_WM_USER_TIME"), -1);
  EXPECT_EQ(Cardinal(keys, "_NET_WM_WINDOW_OPACITY"), 230L * 0x01010101L);
  EXPECT_EQ(Cardinal(plain, "_NET_WM_WINDOW_OPACITY"), 128L * 0x01010101L);
}

TEST_F(WindowAttributes, WithoutACompositorOpacityDimsWhatTheScreenShowsAndDirtyAreasAreOutlined) {
  TestWindow& keys = Open(L"keys.xml");               // layered, opacity 230, showdirty
  const HWND plain = Open(L"opacity.xml").GetHWND();  // not layered, opacity 128, showdirty
  // The layered picture: the first refresh painted the whole window, outlined in red.
  const DibCanvas& picture = keys.GetManager().GetLayeredPicture();
  ASSERT_EQ(picture.width(), 320);
  EXPECT_EQ(picture.row(120)[0], 0xFFFF0000u);
  EXPECT_EQ(picture.row(120)[1], 0xFF202830u);  // the root container's colour
  EXPECT_EQ(picture.row(249)[160], 0xFFFF0000u);
  // On screen both windows are scaled by their opacity.
  EXPECT_EQ(ScreenAt(keys.GetHWND(), {0, 120}), Dimmed(0xFF0000, 230));
  EXPECT_EQ(ScreenAt(keys.GetHWND(), {1, 120}), Dimmed(0x202830, 230));
  EXPECT_EQ(ScreenAt(plain, {0, 20}), Dimmed(0xFF0000, 128));
  EXPECT_EQ(ScreenAt(plain, {30, 20}), Dimmed(0x00FF00, 128));
}

TEST_F(WindowAttributes, RoundCornersShapeTheWindowTogetherWithTheLayeredPicture) {
  const HWND keys = Open(L"keys.xml").GetHWND();  // roundcorner 16,16; an opaque layered picture
  for (const POINT corner : {POINT{0, 0}, POINT{319, 0}, POINT{0, 249}, POINT{319, 249}, POINT{2, 1}})
    EXPECT_FALSE(InShape(keys, corner.x, corner.y)) << corner.x << "," << corner.y;
  for (const POINT inside : {POINT{160, 0}, POINT{0, 125}, POINT{319, 125}, POINT{160, 249}, POINT{8, 8}})
    EXPECT_TRUE(InShape(keys, inside.x, inside.y)) << inside.x << "," << inside.y;

  const HWND shaped = Open(L"shaped.xml").GetHWND();  // 100 x 60, the left half transparent
  EXPECT_FALSE(InShape(shaped, 20, 30));              // transparent
  EXPECT_TRUE(InShape(shaped, 80, 30));               // opaque
  EXPECT_FALSE(InShape(shaped, 99, 0));               // opaque, but a round corner
  EXPECT_FALSE(InShape(shaped, 99, 59));
}

TEST_F(WindowAttributes, SizeBoxBordersResizeTheWindowWithinItsLimits) {
  const HWND keys = Open(L"keys.xml").GetHWND();  // at 100,100; 320 x 250; borders of 6; 200 x 150 to 640 x 480
  // A window manager learns the description's limits when the window is shown, before any drag.
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(x_, testing_support::XidOf(keys), &hints, &supplied));
  EXPECT_EQ((std::vector<int>{hints.min_width, hints.min_height, hints.max_width, hints.max_height}),
            (std::vector<int>{200, 150, 640, 480}));
  const auto rect = [keys] {
    RECT rc;
    GetWindowRect(keys, &rc);
    return rc;
  };
  const struct {
    POINT press;  // a window point; negative: from the right or bottom edge
    int dx, dy;
    RECT expected;
  } drags[] = {
      {{-5, -5}, 60, 40, {100, 100, 480, 390}},     // the bottom right corner (inside the round corner)
      {{1, 200}, -50, 0, {50, 100, 480, 390}},      // the left border
      {{200, 1}, 0, 30, {50, 130, 480, 390}},       // the top border
      {{-5, -5}, -500, -500, {50, 130, 250, 280}},  // down to the smallest size
      {{-5, -5}, 900, 900, {50, 130, 690, 610}},    // up to the largest size
      {{100, 100}, 40, 40, {50, 130, 690, 610}},    // inside: no border (and no caption there)
  };
  for (const auto& drag : drags) {
    const RECT before = rect();
    const POINT at{drag.press.x < 0 ? before.right + drag.press.x : before.left + drag.press.x,
                   drag.press.y < 0 ? before.bottom + drag.press.y : before.top + drag.press.y};
    Drag(at, drag.dx, drag.dy);
    const RECT after = rect();
    EXPECT_EQ((std::vector<LONG>{after.left, after.top, after.right, after.bottom}),
              (std::vector<LONG>{drag.expected.left, drag.expected.top, drag.expected.right, drag.expected.bottom}))
        << "press at " << drag.press.x << "," << drag.press.y;
  }
  // The controls were laid out for the new size.
  RECT client;
  GetClientRect(keys, &client);
  EXPECT_EQ(windows_.back()->GetManager().GetRoot()->GetPos().right, client.right);
}

}  // namespace
