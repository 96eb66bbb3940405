// The skinned window base on real windows: creation from a description, notifications, clicks,
// keys, hit testing, modal showing, centring and the end of a window without a description.
#include "ui/window/window_impl_base.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/window/monitor.h"
#include "platform/window/paint.h"
#include "platform/window/window.h"
#include "tests/ui/window_testing.h"
#include "ui/skin/skin_source.h"

namespace {

using namespace SkinUI;
using skin_testing::PumpFor;
using skin_testing::PumpUntil;
using skin_testing::TestWindow;
using skin_testing::WM_TEST_PROBE;
using namespace std::chrono_literals;

class WindowBase : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetSkinResourcePath(std::filesystem::path(QELD_SOURCE_DIR) / "tests/fixtures/skin_window");
  }
  static std::unique_ptr<TestWindow> Open(const std::wstring& skin, HWND owner = nullptr) {
    return skin_testing::OpenTestWindow(skin, owner);
  }
  static void Destroy(TestWindow& window) { skin_testing::DestroyTestWindow(window); }
};

TEST_F(WindowBase, CreationBuildsTheControlsBeforeInitWindowAndTheFirstPaintSendsWindowInitOnce) {
  auto window = Open(L"buttons.xml");
  EXPECT_EQ(window->initCount, 1);
  EXPECT_TRUE(window->controlsAtInit);
  RECT rc;
  GetClientRect(window->GetHWND(), &rc);
  EXPECT_EQ(rc.right, 400);  // the description's size
  EXPECT_EQ(rc.bottom, 300);
  GetWindowRect(window->GetHWND(), &rc);
  EXPECT_EQ(rc.left, 100);  // where it was created
  EXPECT_EQ(rc.top, 100);
  EXPECT_EQ(GetWindowLongW(window->GetHWND(), GWL_STYLE) & static_cast<LONG>(WS_CAPTION), 0);
  InvalidateRect(window->GetHWND(), nullptr, FALSE);
  window->GetManager().FindControl(L"other")->SetVisible(false);  // a new layout and paint
  PumpFor(200ms);
  EXPECT_EQ(window->Count(L"windowinit"), 1);
  Destroy(*window);
}

TEST_F(WindowBase, ClickIsSentOnReleaseOverThePressedButtonOnly) {
  auto window = Open(L"buttons.xml");
  const struct {
    POINT down, up;
    int clicks;
  } cases[] = {
      {{50, 175}, {50, 175}, 1},   // pressed and released on "other"
      {{50, 175}, {300, 250}, 0},  // released elsewhere
      {{300, 250}, {50, 175}, 0},  // pressed elsewhere
      {{50, 175}, {105, 195}, 1},  // released elsewhere on the same button
  };
  for (const auto& c : cases) {
    window->notifications.clear();
    window->Click(c.down, c.up);
    EXPECT_EQ(window->Count(L"click", L"other"), c.clicks) << c.down.x << "," << c.up.x;
    EXPECT_EQ(window->Count(L"click"), c.clicks);
  }
  Destroy(*window);
}

TEST_F(WindowBase, OnClickClosesMinimisesMaximisesAndRestoresByTheButtonsName) {
  auto window = Open(L"buttons.xml");
  const HWND hwnd = window->GetHWND();
  CWindowManagerUI& pm = window->GetManager();

  window->Click({150, 25});  // maxbtn
  EXPECT_TRUE(PumpUntil([&] { return IsZoomed(hwnd) != FALSE; }));
  EXPECT_FALSE(pm.FindControl(L"maxbtn")->IsVisible());
  EXPECT_TRUE(pm.FindControl(L"restorebtn")->IsVisible());

  window->Click({215, 25});  // restorebtn
  EXPECT_TRUE(PumpUntil([&] { return IsZoomed(hwnd) == FALSE; }));
  EXPECT_TRUE(pm.FindControl(L"maxbtn")->IsVisible());
  EXPECT_FALSE(pm.FindControl(L"restorebtn")->IsVisible());

  window->Click({95, 25});  // minbtn
  EXPECT_TRUE(PumpUntil([&] { return IsIconic(hwnd) != FALSE; }));
  ShowWindow(hwnd, SW_RESTORE);

  window->Click({50, 175});  // "other": nothing
  PumpFor(100ms);
  EXPECT_TRUE(window->closes.empty());

  window->Click({35, 25});  // closebtn: WM_CLOSE with 1, once
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(hwnd); }));
  EXPECT_EQ(window->closes, std::vector<WPARAM>{1});
}

TEST_F(WindowBase, EscapeClosesWithOneAndReturnDoesNothing) {
  auto window = Open(L"buttons.xml");
  const HWND hwnd = window->GetHWND();
  PostMessageW(hwnd, WM_KEYDOWN, VK_RETURN, 0);
  PumpFor(200ms);
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_TRUE(window->closes.empty());

  // A window that stays after WM_CLOSE (as the main window does) gets it once per key press.
  window->keepOnClose = true;
  PostMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(PumpUntil([&] { return !window->closes.empty(); }));
  PumpFor(200ms);
  EXPECT_EQ(window->closes, std::vector<WPARAM>{1});
  Destroy(*window);
}

TEST_F(WindowBase, HitTestDragsByTheCaptionExceptOverButtonsAndText) {
  auto window = Open(L"buttons.xml");
  const HWND hwnd = window->GetHWND();
  const struct {
    POINT client;
    LRESULT hit;
  } cases[] = {
      {{300, 60}, HTCAPTION},  // the background container inside the caption
      {{35, 25}, HTCLIENT},    // a button inside the caption
      {{300, 25}, HTCAPTION},  // a label is not a "Text" control
      {{300, 150}, HTCLIENT},  // below the caption
  };
  for (const auto& c : cases) {
    POINT screen = c.client;
    ClientToScreen(hwnd, &screen);
    EXPECT_EQ(SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)), c.hit)
        << c.client.x << "," << c.client.y;
  }
  Destroy(*window);
}

TEST_F(WindowBase, ShowModalDisablesTheOwnerUntilTheWindowIsGone) {
  auto owner = Open(L"buttons.xml");
  TestWindow dialog(L"plain.xml");
  ASSERT_NE(dialog.Create(owner->GetHWND(), L"modal", WS_POPUP, 0, 0, 0, 200, 100), nullptr);
  BOOL ownerEnabledMeanwhile = TRUE;
  dialog.onProbe = [&] {
    ownerEnabledMeanwhile = IsWindowEnabled(owner->GetHWND());
    dialog.Close(7);
  };
  dialog.PostMessage(WM_TEST_PROBE);
  EXPECT_EQ(dialog.ShowModal(), 7u);
  EXPECT_FALSE(ownerEnabledMeanwhile);
  EXPECT_FALSE(IsWindow(dialog.GetHWND()));
  EXPECT_TRUE(IsWindowEnabled(owner->GetHWND()));
  EXPECT_EQ(GetFocus(), owner->GetHWND());

  // A WM_QUIT ends the modal loop, gives the owner back and is posted again for the outer loop.
  TestWindow second(L"plain.xml");
  ASSERT_NE(second.Create(owner->GetHWND(), L"modal", WS_POPUP, 0, 0, 0, 200, 100), nullptr);
  second.onProbe = [] { PostQuitMessage(3); };
  second.PostMessage(WM_TEST_PROBE);
  EXPECT_EQ(second.ShowModal(), 0u);
  EXPECT_TRUE(IsWindowEnabled(owner->GetHWND()));
  MSG quit;
  ASSERT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(quit.wParam, 3u);
  DestroyWindow(second.GetHWND());
  Destroy(*owner);
}

TEST_F(WindowBase, CenterWindowKeepsAWindowWiderThanTheWorkAreaAtItsLeftEdge) {
  TestWindow probe(L"plain.xml");
  ASSERT_NE(probe.Create(nullptr, L"probe", WS_POPUP, 0, 0, 0, 100, 100), nullptr);
  MONITORINFO monitor;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(probe.GetHWND(), MONITOR_DEFAULTTONEAREST), &monitor));
  const RECT work = monitor.rcWork;
  DestroyWindow(probe.GetHWND());

  const struct {
    int width, height;
    LONG left, top;
  } cases[] = {
      {200, 100, (work.left + work.right) / 2 - 100, (work.top + work.bottom) / 2 - 50},
      {(work.right - work.left) + 300, 100, work.left, (work.top + work.bottom) / 2 - 50},
  };
  for (const auto& c : cases) {
    TestWindow window(L"plain.xml");
    ASSERT_NE(window.Create(nullptr, L"centred", WS_POPUP, 0, 5, 5, c.width, c.height), nullptr);
    window.CenterWindow();
    RECT rc;
    GetWindowRect(window.GetHWND(), &rc);
    EXPECT_EQ(rc.left, c.left) << c.width;
    EXPECT_EQ(rc.top, c.top) << c.width;
    EXPECT_EQ(rc.right - rc.left, c.width);
    DestroyWindow(window.GetHWND());
  }
}

// In a child process: the message box appears (a helper thread answers it), then the process
// ends with exit code 1. Boxes of other processes (tests running beside this one) cannot be
// posted to and are passed over.
template <typename Window = TestWindow>
void CreateAndAnswerTheMessageBox(const std::wstring& skin) {
  std::thread([] {
    for (int i = 0; i < 2000; ++i) {
      for (HWND box = FindWindowExW(nullptr, nullptr, nullptr, L"SkinUI"); box;
           box = FindWindowExW(nullptr, box, nullptr, L"SkinUI"))
        if (PostMessageW(box, WM_KEYDOWN, VK_RETURN, 0)) return;
      std::this_thread::sleep_for(10ms);
    }
    std::_Exit(3);  // no message box came
  }).detach();
  Window window(skin);
  window.Create(nullptr, L"no description", WS_POPUP, 0, 0, 0, 100, 100);
  std::_Exit(0);  // not reached when the description fails
}

// A window whose description is the executable's "xml" resource numbered by its skin file.
class ResourceWindow : public TestWindow {
 public:
  using TestWindow::TestWindow;
  UILIB_RESOURCETYPE GetResourceType() const override { return UILIB_RESOURCE; }
};

TEST_F(WindowBase, ADescriptionMayBeAnXmlResourceNumberedByTheSkinFile) {
  SetSkinResourcePath(std::filesystem::path(QELD_SOURCE_DIR) / "tests/fixtures/skin_keys");
  ResourceWindow window(L"201");
  ASSERT_NE(window.Create(nullptr, L"from a resource", WS_POPUP, 0, 0, 0, 0, 0), nullptr);
  RECT rc;
  GetClientRect(window.GetHWND(), &rc);
  EXPECT_EQ(rc.right, 120);
  EXPECT_EQ(rc.bottom, 80);
  CControlUI* root = window.GetManager().FindControl(L"from_resource");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(window.initCount, 1);
  // Its pictures are files of the resource folder.
  EXPECT_NE(window.GetManager().GetPicture(root->GetBkImage()), nullptr);
  Destroy(window);
  SetSkinResourcePath(std::filesystem::path(QELD_SOURCE_DIR) / "tests/fixtures/skin_window");

  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CreateAndAnswerTheMessageBox<ResourceWindow>(L"202"), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(CreateAndAnswerTheMessageBox<ResourceWindow>(L"skin.xml"), ::testing::ExitedWithCode(1), "");
}

TEST_F(WindowBase, ADescriptionThatCannotBeLoadedEndsTheProcessWithExitCodeOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CreateAndAnswerTheMessageBox(L"missing.xml"), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(CreateAndAnswerTheMessageBox(L"broken.xml"), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(CreateAndAnswerTheMessageBox(L"plain.xml"), ::testing::ExitedWithCode(0), "");
}

// In a child process (this one never opens a skin package): a window whose package resource is
// missing is made without controls and without a message box.
void CreateWithoutPackage() {
  class PackagedWindow : public TestWindow {
   public:
    PackagedWindow() : TestWindow(L"skin.xml") {}
    UILIB_RESOURCETYPE GetResourceType() const override { return UILIB_ZIPRESOURCE; }
    LPCWSTR GetResourceID() const override { return MAKEINTRESOURCEW(102); }
  } window;
  const HWND hwnd = window.Create(nullptr, L"no package", WS_POPUP, 0, 0, 0, 100, 100);
  std::_Exit(hwnd && window.GetManager().GetRoot() == nullptr && window.initCount == 0 ? 4 : 5);
}

TEST_F(WindowBase, AMissingPackageResourceGivesAWindowWithoutControls) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CreateWithoutPackage(), ::testing::ExitedWithCode(4), "");
}

}  // namespace
