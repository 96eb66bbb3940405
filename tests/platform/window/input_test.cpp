// Pointer and keyboard input from real X events (XTest) on a private X server.
#include <gtest/gtest.h>
// After gtest: Xlib defines None.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "platform/window/input.h"
#include "platform/window/layered.h"
#include "platform/window/window.h"
#include "tests/support/server_pixels.h"
#include "tests/support/test_window.h"
#include "tests/support/xvfb_server.h"

using namespace std::chrono_literals;
using testing_support::PumpUntil;
using testing_support::Received;
using testing_support::recorder;
using testing_support::RecordingClass;

namespace {

// One Xvfb server for the whole test program, started before the first test and stopped after the
// last; gtest owns the environment passed to AddGlobalTestEnvironment.
class PrivateServer : public ::testing::Environment {
 public:
  void SetUp() override { server_ = std::make_unique<testing_support::XvfbServer>(); }
  void TearDown() override { server_.reset(); }

 private:
  std::unique_ptr<testing_support::XvfbServer> server_;
};
// The pointer is kept only so that registration happens during static initialisation, before the
// tests run.
const auto* const kServer = ::testing::AddGlobalTestEnvironment(new PrivateServer);

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The recorder is shared by all tests, so messages and any handler a previous test installed
    // are dropped first.
    recorder().clear();
    recorder().setHandler(nullptr);
    // The test's own connection, opened from DISPLAY, used to inject XTest events and read window
    // geometry.
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    // Windows a test already destroyed, such as a child, are skipped by the IsWindow check.
    for (HWND w : windows_)
      if (IsWindow(w)) DestroyWindow(w);
    // Pumps for 50 ms with a condition that never holds, so destruction messages are processed
    // before the connection closes.
    PumpUntil([] { return false; }, 50ms);
    XCloseDisplay(display_);
  }
  HWND show(RECT r, UINT classStyle = 0, DWORD exStyle = 0) {
    HWND hwnd = CreateWindowExW(exStyle, RecordingClass(classStyle), L"input", WS_POPUP, r.left, r.top,
                                r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    windows_.push_back(hwnd);
    ShowWindow(hwnd, SW_SHOW);
    // Returns once a WM_PAINT has been recorded, so the window is shown before input is sent at
    // it.
    PumpUntil([&] { return !recorder().of(WM_PAINT).empty(); });
    return hwnd;
  }
  void moveTo(int x, int y) {
    // Screen 0 and no delay; XSync makes the server process the event before the method returns.
    XTestFakeMotionEvent(display_, 0, x, y, 0);
    XSync(display_, False);
  }
  void button(unsigned b, bool press) {
    XTestFakeButtonEvent(display_, b, press, 0);
    XSync(display_, False);
  }
  void click(unsigned b = 1) {
    button(b, true);
    button(b, false);
  }
  void key(KeySym keysym, bool press) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), press, 0);
    XSync(display_, False);
  }
  void tap(KeySym keysym) {
    key(keysym, true);
    key(keysym, false);
  }
  // Waits until `count` messages of a kind arrived for the window.
  bool waitFor(HWND hwnd, UINT message, std::size_t count = 1) {
    return PumpUntil([&] {
      std::size_t n = 0;
      // The recorder holds every window's messages, so only those addressed to hwnd are counted.
      for (auto& m : recorder().of(message)) n += m.hwnd == hwnd;
      return n >= count;
    });
  }
  // Keeps the order of arrival, so tests can compare sequences of message kinds.
  std::vector<Received> mine(HWND hwnd, std::initializer_list<UINT> kinds) {
    std::vector<Received> out;
    for (auto& m : recorder().all())
      if (m.hwnd == hwnd && std::find(kinds.begin(), kinds.end(), m.message) != kinds.end()) out.push_back(m);
    return out;
  }
  Display* display_ = nullptr;
  std::vector<HWND> windows_;
};

TEST_F(InputTest, KeysBecomeVirtualKeysAndCharacters) {
  HWND hwnd = show({100, 100, 300, 200});
  moveTo(150, 150);
  // Key events are sent only once the window holds the focus.
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == hwnd; }));
  // Drops the activation and motion messages so only the key sequence below is inspected.
  recorder().clear();
  tap(XK_Escape);
  tap(XK_a);
  key(XK_Shift_L, true);
  tap(XK_1);
  key(XK_Shift_L, false);
  tap(XK_Return);
  tap(XK_Left);
  tap(XK_Delete);
  tap(XK_Tab);
  // Eight keys are released in all, Shift included, so eight WM_KEYUP; on timeout the streamed
  // lambda lists every recorded message and wParam.
  ASSERT_TRUE(waitFor(hwnd, WM_KEYUP, 8)) << [&] {
    std::string seen;
    for (auto& m : recorder().all()) seen += std::to_string(m.message) + ":" + std::to_string(m.wParam) + " ";
    return seen;
  }();
  std::vector<WPARAM> downs, chars;
  for (auto& m : mine(hwnd, {WM_KEYDOWN, WM_CHAR})) (m.message == WM_KEYDOWN ? downs : chars).push_back(m.wParam);
  EXPECT_EQ(downs, (std::vector<WPARAM>{VK_ESCAPE, 'A', VK_SHIFT, '1', VK_RETURN, VK_LEFT, VK_DELETE, VK_TAB}));
  // Only keys that produce characters give WM_CHAR: Escape as 27, 'a', shifted 1 as '!', Return as
  // '\r' and Tab as '\t'; Shift, Left and Delete give none.
  EXPECT_EQ(chars, (std::vector<WPARAM>{27, 'a', '!', '\r', '\t'}));
  auto ups = mine(hwnd, {WM_KEYUP});
  // Bit 31 of lParam.
  EXPECT_TRUE(static_cast<ULONG_PTR>(ups[0].lParam) & 0x80000000u);  // the transition bit of a release
}

TEST_F(InputTest, MouseMessagesCarryClientCoordinatesAndDoubleClicksNeedTheClassStyle) {
  HWND plain = show({100, 100, 300, 200});
  HWND dbl = show({400, 100, 600, 200}, CS_DBLCLKS);
  moveTo(110, 120);
  ASSERT_TRUE(waitFor(plain, WM_MOUSEMOVE));
  auto move = recorder().of(WM_MOUSEMOVE).back();
  // Screen point 110,120 minus the window origin 100,100 gives client coordinates 10,20.
  EXPECT_EQ(GET_X_LPARAM(move.lParam), 10);
  EXPECT_EQ(GET_Y_LPARAM(move.lParam), 20);
  // Two quick clicks on a window without CS_DBLCLKS stay two plain down/up pairs.
  click();
  click();
  // X button 3 is the right button.
  click(3);
  // X button 4 is a wheel step, reported as one WM_MOUSEWHEEL of WHEEL_DELTA and no button
  // messages.
  button(4, true);
  button(4, false);
  ASSERT_TRUE(waitFor(plain, WM_MOUSEWHEEL));
  auto presses =
      mine(plain, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MOUSEWHEEL});
  std::vector<UINT> kinds;
  for (auto& m : presses) kinds.push_back(m.message);
  EXPECT_EQ(kinds, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN,
                                      WM_RBUTTONUP, WM_MOUSEWHEEL}));
  EXPECT_EQ(presses[0].wParam & MK_LBUTTON, MK_LBUTTON);
  EXPECT_EQ(GET_X_LPARAM(presses[0].lParam), 10);
  EXPECT_EQ(GET_Y_LPARAM(presses[0].lParam), 20);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(presses.back().wParam), WHEEL_DELTA);
  EXPECT_EQ(GET_X_LPARAM(presses.back().lParam), 110);  // the wheel tells screen coordinates

  moveTo(450, 150);
  click();
  click();
  ASSERT_TRUE(waitFor(dbl, WM_LBUTTONUP, 2));
  kinds.clear();
  for (auto& m : mine(dbl, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK})) kinds.push_back(m.message);
  // With CS_DBLCLKS the second press becomes WM_LBUTTONDBLCLK instead of another WM_LBUTTONDOWN.
  EXPECT_EQ(kinds, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}));
}

TEST_F(InputTest, DisabledWindowsGetNoInput) {
  HWND hwnd = show({100, 100, 300, 200});
  moveTo(150, 150);
  EnableWindow(hwnd, FALSE);
  EXPECT_FALSE(IsWindowEnabled(hwnd));
  recorder().clear();
  click();
  tap(XK_Escape);
  // Waits the full 300 ms, since the check is for messages that must never arrive.
  PumpUntil([] { return false; }, 300ms);
  EXPECT_TRUE(mine(hwnd, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_KEYDOWN}).empty());
  EXPECT_TRUE(EnableWindow(hwnd, TRUE));  // it was disabled
  click();
  EXPECT_TRUE(waitFor(hwnd, WM_LBUTTONDOWN));
}

TEST_F(InputTest, CaptionDragMovesTheWindowByThePointerDelta) {
  HWND hwnd = show({200, 200, 500, 400});
  // Answers WM_NCHITTEST for this window only, making the top 30 client rows a caption; every
  // other message falls through to the default by returning nullopt.
  recorder().setHandler([hwnd](HWND h, UINT msg, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
    if (h != hwnd || msg != WM_NCHITTEST) return std::nullopt;
    POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    ScreenToClient(h, &p);
    return p.y < 30 ? HTCAPTION : HTCLIENT;
  });
  // Client y is 10, inside the caption band.
  moveTo(250, 210);
  button(1, true);
  ASSERT_TRUE(waitFor(hwnd, WM_NCLBUTTONDOWN));
  // Intermediate motion; only the final pointer position decides where the window ends up.
  for (int step = 1; step <= 10; ++step) moveTo(250 + step * 7, 210 + step * 3);
  // A net delta of +73, -41 from the press point, so the window must move from 200,200 to 273,159
  // at unchanged width.
  moveTo(250 + 73, 210 - 41);
  ASSERT_TRUE(PumpUntil([&] {
    RECT r;
    GetWindowRect(hwnd, &r);
    return r.left == 273 && r.top == 159;
  }));
  button(1, false);
  PumpUntil([] { return false; }, 100ms);
  RECT r;
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.left, 200 + 73);
  EXPECT_EQ(r.top, 200 - 41);
  EXPECT_EQ(r.right - r.left, 300);
  ::Window root;
  int x, y;
  unsigned w, h, border, depth;
  // Reads the X window's own position to confirm the move reached the server, not only the
  // platform's record.
  XGetGeometry(display_, testing_support::XidOf(hwnd), &root, &x, &y, &w, &h, &border, &depth);
  EXPECT_EQ(x, 273);
  EXPECT_EQ(y, 159);
  EXPECT_TRUE(mine(hwnd, {WM_LBUTTONDOWN}).empty());  // the caption press was not a client click
  // A press in the client part is an ordinary click.
  moveTo(300, 300);
  click();
  EXPECT_TRUE(waitFor(hwnd, WM_LBUTTONDOWN));
}

TEST_F(InputTest, TransparentCornerOfALayeredWindowIsClickThrough) {
  HWND below = show({100, 100, 300, 300});
  HWND layered = CreateWindowExW(WS_EX_LAYERED, RecordingClass(), L"layered", WS_POPUP, 100, 100, 100, 100, nullptr,
                                 nullptr, nullptr, nullptr);
  windows_.push_back(layered);
  ShowWindow(layered, SW_SHOWNOACTIVATE);
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO bmi{};
  bmi.bmiHeader.biWidth = 100;
  bmi.bmiHeader.biHeight = -100;
  std::uint32_t* px = nullptr;
  HBITMAP bmp = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, reinterpret_cast<void**>(&px), nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bmp);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) px[y * 100 + x] = (x < 20 && y < 20) ? 0u : 0xFF808080u;
  SIZE size{100, 100};
  POINT src{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(UpdateLayeredWindow(layered, nullptr, nullptr, &size, dc, &src, 0, &blend, ULW_ALPHA));
  recorder().clear();
  moveTo(105, 105);  // the transparent corner
  click();
  // The press in the transparent corner goes to the window underneath.
  ASSERT_TRUE(waitFor(below, WM_LBUTTONDOWN));
  EXPECT_TRUE(mine(layered, {WM_LBUTTONDOWN}).empty());
  moveTo(150, 150);  // the picture itself
  click();
  ASSERT_TRUE(waitFor(layered, WM_LBUTTONDOWN));
  auto down = recorder().of(WM_LBUTTONDOWN).back();
  // Screen x 150 minus the layered window's left edge 100 gives client x 50.
  EXPECT_EQ(GET_X_LPARAM(down.lParam), 50);
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
}

TEST_F(InputTest, ActivationAndFocusMessagesFollowShowAndSetFocus) {
  HWND a = show({100, 100, 200, 200});
  std::vector<UINT> activation;
  for (auto& m : mine(a, {WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS})) activation.push_back(m.message);
  // Showing the window sends these three messages in this order.
  EXPECT_EQ(activation, (std::vector<UINT>{WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS}));
  EXPECT_EQ(GetActiveWindow(), a);
  HWND child =
      CreateWindowExW(0, RecordingClass(), L"", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, a, nullptr, nullptr, nullptr);
  recorder().clear();
  // SetFocus returns the window that held the focus before, the parent.
  EXPECT_EQ(SetFocus(child), a);
  EXPECT_EQ(GetFocus(), child);
  auto kill = recorder().of(WM_KILLFOCUS);
  auto set = recorder().of(WM_SETFOCUS);
  ASSERT_EQ(kill.size(), 1u);
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(kill[0].hwnd, a);
  EXPECT_EQ(set[0].hwnd, child);
  // WM_SETFOCUS carries in wParam the window that lost the focus.
  EXPECT_EQ(reinterpret_cast<HWND>(set[0].wParam), a);
  moveTo(150, 150);
  tap(XK_x);  // keys go to the focused child
  EXPECT_TRUE(waitFor(child, WM_KEYDOWN));
  DestroyWindow(child);
  // Destroying the focused child leaves no window focused, not even its parent.
  EXPECT_EQ(GetFocus(), nullptr);
}

}  // namespace
