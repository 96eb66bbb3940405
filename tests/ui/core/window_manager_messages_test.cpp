// The window manager on a real window: native child windows captured into the layered picture,
// queued notifications, timers of controls, focus and accelerator translators.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/window/window.h"
#include "tests/ui/window_testing.h"
#include "ui/control/button.h"
#include "ui/core/container.h"
#include "ui/core/window_manager.h"

namespace {

using namespace SkinUI;
using namespace std::chrono_literals;
using skin_testing::OpenTestWindow;
using skin_testing::PumpFor;
using skin_testing::PumpUntil;

// A native child window that paints itself green when printed, remembering the flags.
LPARAM g_printFlags = 0;
// Handles only WM_PRINT. It fills the client area of the device context passed in wParam with
// green and keeps lParam in g_printFlags, so the test can check the flags the manager printed
// with. Every other message goes to the default procedure.
LRESULT GreenChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_PRINT) return DefWindowProcW(hwnd, msg, wParam, lParam);
  g_printFlags = lParam;
  RECT rc;
  GetClientRect(hwnd, &rc);
  const HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  FillRect(reinterpret_cast<HDC>(wParam), &rc, green);
  DeleteObject(green);
  return 0;
}

// The manager must report layered and the native extended style must carry WS_EX_LAYERED. Before
// any child exists, the finished picture shows the background colour at (140, 50).
TEST(WindowManagerOnWindow, NativeChildWindowsAreCapturedIntoTheLayeredPicture) {
  auto window = OpenTestWindow(L"layered.xml");
  CWindowManagerUI& pm = window->GetManager();
  ASSERT_TRUE(pm.IsLayered());
  EXPECT_TRUE(GetWindowLongW(window->GetHWND(), GWL_EXSTYLE) & static_cast<LONG>(WS_EX_LAYERED));
  // Pumps messages until the picture exists and nothing is left dirty, so the pixel reads below
  // see a finished paint.
  ASSERT_TRUE(PumpUntil([&] { return pm.GetLayeredPicture().valid() && RectIsEmpty(pm.GetDirtyRect()); }));
  EXPECT_EQ(pm.GetLayeredPicture().row(50)[140], 0xFF0000FFu);  // the background

  WNDCLASSEXW wc{};
  wc.lpfnWndProc = GreenChildProc;
  wc.lpszClassName = L"SkinTestGreenChild";
  RegisterClassExW(&wc);
  // The child covers x 100 to 180 and y 20 to 80. So (140, 50) falls inside it, while (95, 50)
  // lies to its left and (140, 85) lies below it.
  const HWND child = CreateWindowExW(0, L"SkinTestGreenChild", L"", WS_CHILD | WS_VISIBLE, 100, 20, 80, 60,
                                     window->GetHWND(), nullptr, nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  // Ties the child to the "host" control. The wait below shows the manager then prints it into the
  // layered picture, turning (140, 50) green with full alpha.
  pm.AddNativeWindow(pm.FindControl(L"host"), child);
  ASSERT_TRUE(PumpUntil([&] { return pm.GetLayeredPicture().row(50)[140] == 0xFF00FF00u; }));
  EXPECT_EQ(g_printFlags, 0x35);
  EXPECT_EQ(pm.GetLayeredPicture().row(50)[95], 0xFF0000FFu);   // left of the child
  EXPECT_EQ(pm.GetLayeredPicture().row(85)[140], 0xFF0000FFu);  // below it

  // A hidden child is not captured.
  ShowWindow(child, SW_HIDE);
  // After the child is hidden, the host is invalidated so that a repaint runs. The wait demands
  // the background where the child was.
  pm.FindControl(L"host")->Invalidate();
  ASSERT_TRUE(PumpUntil([&] { return pm.GetLayeredPicture().row(50)[140] == 0xFF0000FFu; }));
  skin_testing::DestroyTestWindow(*window);
}

// Hiding must release the layered picture and the picture cache. Showing again must rebuild the
// same pixels.
TEST(WindowManagerOnWindow, AHiddenWindowKeepsNoPicturesAndShowsTheSamePictureAgain) {
  auto window = OpenTestWindow(L"layered.xml");
  CWindowManagerUI& pm = window->GetManager();
  // A reference to the manager's own canvas, so the same object is read before the hide, after it
  // and after the show.
  const DibCanvas& picture = pm.GetLayeredPicture();
  ASSERT_TRUE(PumpUntil([&] { return picture.valid() && RectIsEmpty(pm.GetDirtyRect()); }));
  const std::vector<std::uint32_t> shown(picture.bits(), picture.bits() + picture.width() * picture.height());
  ASSERT_GT(pm.GetPictureCache().size(), 0u);
  // Painted: the background's bitmap holds its pixels, the picture table no second copy.
  const auto background = pm.GetPicture(PictureDescriptor::Parse(L"color='#FF0000FF'"));
  ASSERT_NE(background, nullptr);
  EXPECT_TRUE(background->pixels.empty());

  ShowWindow(window->GetHWND(), SW_HIDE);
  // No pumping is needed here: right after ShowWindow returns, the picture is invalid and the
  // cache is empty.
  EXPECT_FALSE(picture.valid());
  EXPECT_EQ(pm.GetPictureCache().size(), 0u);

  ShowWindow(window->GetHWND(), SW_SHOW);
  ASSERT_TRUE(PumpUntil([&] { return picture.valid() && RectIsEmpty(pm.GetDirtyRect()); }));
  // The extra 50 ms lets any paint still queued after the dirty rectangle empties land before the
  // pixels are copied.
  PumpFor(50ms);
  const std::vector<std::uint32_t> again(picture.bits(), picture.bits() + picture.width() * picture.height());
  EXPECT_TRUE(shown == again);
  skin_testing::DestroyTestWindow(*window);
}

// A layered image with alpha: stretched over the window (a colour), or read as it is (a picture of
// the window's size: opaque on the left half, alpha 0x80 on the right).
TEST(WindowManagerOnWindow, AHiddenWindowWithATranslucentLayeredImageHoldsNoPictureBytes) {
  // SCOPED_TRACE labels failures with the skin name, narrowed character by character.
  for (const wchar_t* skin : {L"layered_translucent.xml", L"layered_half_translucent.xml"}) {
    SCOPED_TRACE(std::string(skin, skin + std::wcslen(skin)));
    auto window = OpenTestWindow(skin);
    CWindowManagerUI& pm = window->GetManager();
    ASSERT_TRUE(PumpUntil([&] { return pm.GetLayeredPicture().valid() && RectIsEmpty(pm.GetDirtyRect()); }));
    EXPECT_GT(pm.PictureBytes(), 0u);
    ShowWindow(window->GetHWND(), SW_HIDE);
    EXPECT_EQ(pm.PictureBytes(), 0u);
    skin_testing::DestroyTestWindow(*window);
  }
}

TEST(WindowManagerOnWindow, ALayeredImageOfTheWindowsSizeGivesItsAlphaPixelForPixel) {
  auto window = OpenTestWindow(L"layered_half_translucent.xml");
  CWindowManagerUI& pm = window->GetManager();
  const DibCanvas& picture = pm.GetLayeredPicture();
  ASSERT_TRUE(PumpUntil([&] { return picture.valid() && RectIsEmpty(pm.GetDirtyRect()); }));
  // Columns 99 and 100 straddle the middle of the picture. At alpha 0x80, premultiplying scales
  // the blue channel from 0xFF down to 0x80.
  EXPECT_EQ(picture.row(5)[99], 0xFF0000FFu);   // the blue background, opaque on the left
  EXPECT_EQ(picture.row(5)[100], 0x80000080u);  // and at half alpha, premultiplied, on the right
  EXPECT_EQ(picture.row(125)[199], 0x80000080u);
  skin_testing::DestroyTestWindow(*window);
}

TEST(WindowManagerOnWindow, APartialLayeredRepaintGivesTheSamePictureAsAFullOne) {
  auto window = OpenTestWindow(L"layered.xml");
  CWindowManagerUI& pm = window->GetManager();
  const DibCanvas& picture = pm.GetLayeredPicture();
  ASSERT_TRUE(PumpUntil([&] { return picture.valid() && RectIsEmpty(pm.GetDirtyRect()); }));
  const std::vector<std::uint32_t> full(picture.bits(), picture.bits() + picture.width() * picture.height());
  // Only the strip x 0 to 60, y 100 to 130 is repainted, yet the whole picture must equal the full
  // paint.
  pm.Invalidate({0, 100, 60, 130});  // cuts through the label's text
  ASSERT_TRUE(PumpUntil([&] { return RectIsEmpty(pm.GetDirtyRect()); }));
  PumpFor(50ms);
  const std::vector<std::uint32_t> partial(picture.bits(), picture.bits() + picture.width() * picture.height());
  EXPECT_TRUE(full == partial);
  skin_testing::DestroyTestWindow(*window);
}

TEST(WindowManagerOnWindow, QueuedNotificationsArriveLaterInOrderWithRepeatsReplaced) {
  auto window = OpenTestWindow(L"buttons.xml");
  CWindowManagerUI& pm = window->GetManager();
  CControlUI* other = pm.FindControl(L"other");
  CControlUI* close = pm.FindControl(L"closebtn");
  window->notifications.clear();
  // The true last argument queues the notification instead of delivering it at once.
  pm.SendNotify(other, L"first", 1, 0, true);
  pm.SendNotify(close, L"second", 0, 0, true);
  pm.SendNotify(other, L"first", 2, 0, true);  // replaces the queued one
  EXPECT_TRUE(window->notifications.empty());  // nothing before the message loop delivers them
  ASSERT_TRUE(PumpUntil([&] { return window->notifications.size() >= 2; }));
  PumpFor(100ms);
  // The log records only type and sender, so the payloads 1 and 2 are not compared. The
  // replacement keeps the first one's queue slot and still arrives before "second", although it
  // was sent later.
  const std::vector<std::pair<std::wstring, std::wstring>> expected{{L"first", L"other"}, {L"second", L"closebtn"}};
  EXPECT_EQ(window->notifications, expected);
  skin_testing::DestroyTestWindow(*window);
}

// A button counting its timer events.
class TimedButton : public CButtonUI {
 public:
  // Records the wParam of each timer event, then hands every event on to CButtonUI so the button
  // keeps its normal handling.
  void DoEvent(TEventUI& event) override {
    if (event.Type == EventType::Timer) ticks.push_back(event.wParam);
    CButtonUI::DoEvent(event);
  }
  std::vector<WPARAM> ticks;
};

TEST(WindowManagerOnWindow, ControlTimersTickWithTheControlsOwnIdUntilKilledOrReaped) {
  auto window = OpenTestWindow(L"buttons.xml");
  CWindowManagerUI& pm = window->GetManager();
  auto* container = static_cast<CContainerUI*>(pm.FindControl(L"background"));
  auto owned = std::make_unique<TimedButton>();
  TimedButton* button = owned.get();
  container->Add(std::move(owned));
  // Timer id 7 with an interval of 10. The ticks must carry the control's own id 7, and after
  // KillTimer the count must stay frozen through 100 ms.
  ASSERT_TRUE(pm.SetTimer(button, 7, 10));
  ASSERT_TRUE(PumpUntil([&] { return button->ticks.size() >= 3; }));
  EXPECT_EQ(button->ticks.front(), 7u);
  EXPECT_TRUE(pm.KillTimer(button, 7));
  const std::size_t seen = button->ticks.size();
  PumpFor(100ms);
  EXPECT_EQ(button->ticks.size(), seen);

  // A removed control's timers end with it (a tick would reach a destroyed control).
  ASSERT_TRUE(pm.SetTimer(button, 8, 10));
  // Removing the button ends its timer 8, so KillTimer afterwards finds nothing. The following
  // pump gives a stray tick time to arrive.
  container->Remove(button);
  EXPECT_FALSE(pm.KillTimer(button, 8));  // the address is only compared, never used
  PumpFor(100ms);
  skin_testing::DestroyTestWindow(*window);
}

TEST(WindowManagerOnWindow, FocusMovesWithNotificationsAndSpaceActivatesTheFocusedButton) {
  auto window = OpenTestWindow(L"buttons.xml");
  CWindowManagerUI& pm = window->GetManager();
  window->notifications.clear();
  // Each SetFocus notifies at once, without pumping: setfocus on "other", then killfocus on it,
  // then setfocus on "minbtn".
  pm.FindControl(L"other")->SetFocus();
  pm.FindControl(L"minbtn")->SetFocus();
  const std::vector<std::pair<std::wstring, std::wstring>> expected{
      {L"setfocus", L"other"}, {L"killfocus", L"other"}, {L"setfocus", L"minbtn"}};
  EXPECT_EQ(window->notifications, expected);
  EXPECT_EQ(pm.GetFocus(), pm.FindControl(L"minbtn"));

  // Focus returns to "other" before the log is cleared, so its focus notifications are not
  // counted. The posted space key must then give exactly one click there.
  pm.FindControl(L"other")->SetFocus();
  window->notifications.clear();
  PostMessageW(window->GetHWND(), WM_KEYDOWN, VK_SPACE, 0);
  ASSERT_TRUE(PumpUntil([&] { return window->Count(L"click", L"other") == 1; }));
  skin_testing::DestroyTestWindow(*window);
}

// Consumes Escape before the window sees it.
class EscapeEater : public ITranslateAccelerator {
 public:
  // S_OK marks an Escape key-down as consumed and counts it. Every other message gets S_FALSE and
  // passes on.
  LRESULT TranslateAccelerator(MSG* pMsg) override {
    if (pMsg->message != WM_KEYDOWN || pMsg->wParam != VK_ESCAPE) return S_FALSE;
    ++eaten;
    return S_OK;
  }
  int eaten = 0;
};

TEST(WindowManagerOnWindow, AnAcceleratorTranslatorConsumesKeysBeforeTheWindow) {
  auto window = OpenTestWindow(L"buttons.xml");
  EscapeEater eater;
  window->GetManager().AddTranslateAccelerator(&eater);
  PostMessageW(window->GetHWND(), WM_KEYDOWN, VK_ESCAPE, 0);
  ASSERT_TRUE(PumpUntil([&] { return eater.eaten == 1; }));
  PumpFor(100ms);
  // While the translator is registered, the Escape never closes the window, even after 100 ms more
  // pumping. Once it is removed, the same key closes the window once.
  EXPECT_TRUE(window->closes.empty());

  window->GetManager().RemoveTranslateAccelerator(&eater);
  PostMessageW(window->GetHWND(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(PumpUntil([&] { return window->closes.size() == 1; }));
  skin_testing::DestroyTestWindow(*window);
}

}  // namespace
