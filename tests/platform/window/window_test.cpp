/*
 * Checks the window layer against a live X server. It covers creation and destruction messages,
 * parent and owner links, window longs and subclassing, focus hints, show states and system
 * commands, geometry, calls from other threads, the desktop window, and finding another process's
 * window. WindowTest creates each window through create and keeps it in windows_, so that TearDown
 * can destroy it if it still exists. It also holds a second X connection, so that serverRect
 * reports what the server itself stores rather than what the window layer caches.
 */
#include "platform/window/window.h"

#include <gtest/gtest.h>
// After gtest: Xlib defines None.
#include <X11/Xlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "platform/window/monitor.h"
#include "tests/support/server_pixels.h"
#include "tests/support/test_window.h"

// Passed to posix_spawnp so the spawned xmessage gets this process's environment, DISPLAY
// included.
extern char** environ;

using namespace std::chrono_literals;
using testing_support::PumpUntil;
using testing_support::recorder;
using testing_support::RecordingClass;

namespace {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resets the shared recorder so each test sees only its own messages and no handler left by
    // another test.
    recorder().clear();
    recorder().setHandler(nullptr);
    display_ = XOpenDisplay(nullptr);  // an independent client to check what the server holds
    ASSERT_NE(display_, nullptr) << "these tests need an X server (DISPLAY)";
  }
  void TearDown() override {
    for (HWND w : windows_)
      if (IsWindow(w)) DestroyWindow(w);
    if (display_) XCloseDisplay(display_);
  }
  // The default rectangle gives a 100 by 50 window at 10, 20, the size the creation test expects
  // in WM_SIZE.
  HWND create(DWORD style, HWND parent = nullptr, RECT r = {10, 20, 110, 70}, DWORD exStyle = 0, void* param = nullptr,
              UINT classStyle = 0) {
    HWND hwnd = CreateWindowExW(exStyle, RecordingClass(classStyle), L"test window", style, r.left, r.top,
                                r.right - r.left, r.bottom - r.top, parent, nullptr, nullptr, param);
    windows_.push_back(hwnd);
    return hwnd;
  }
  // Geometry as another client sees it: position on the root and size.
  RECT serverRect(HWND hwnd) {
    // Flushes outstanding requests on this connection before the geometry is read.
    XSync(display_, False);
    ::Window root, child;
    int x, y, rx, ry;
    unsigned w, h, border, depth;
    // The handle's low 32 bits are used as the X window id.
    const ::Window xid = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(hwnd) & 0xFFFFFFFFu);
    XGetGeometry(display_, xid, &root, &x, &y, &w, &h, &border, &depth);
    // XGetGeometry reports x and y relative to the parent, so the position comes from translating
    // the origin to the root.
    XTranslateCoordinates(display_, xid, root, 0, 0, &rx, &ry, &child);
    return RECT{rx, ry, rx + static_cast<LONG>(w), ry + static_cast<LONG>(h)};
  }
  Display* display_ = nullptr;
  std::vector<HWND> windows_;
};

void expectRect(const RECT& r, LONG l, LONG t, LONG right, LONG b) {
  EXPECT_EQ(r.left, l);
  EXPECT_EQ(r.top, t);
  EXPECT_EQ(r.right, right);
  EXPECT_EQ(r.bottom, b);
}

TEST_F(WindowTest, CreationSendsItsMessagesInOrderAndCloseDestroysByDefault) {
  int param = 5;
  void* seenParam = nullptr;
  recorder().setHandler([&](HWND, UINT msg, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
    // Both creation messages must carry the pointer passed as the last CreateWindowExW argument.
    if (msg == WM_NCCREATE || msg == WM_CREATE) seenParam = reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams;
    return std::nullopt;
  });
  HWND hwnd = create(WS_POPUP, nullptr, {10, 20, 110, 70}, 0, &param);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(seenParam, &param);
  // The size limits are asked for again once WM_CREATE has run, for the window manager.
  EXPECT_EQ(recorder().messages(hwnd), (std::vector<UINT>{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE,
                                                          WM_GETMINMAXINFO, WM_SIZE, WM_MOVE}));
  auto sizes = recorder().of(WM_SIZE);
  EXPECT_EQ(GET_X_LPARAM(sizes[0].lParam), 100);
  EXPECT_EQ(GET_Y_LPARAM(sizes[0].lParam), 50);

  recorder().clear();
  EXPECT_EQ(SendMessageW(hwnd, WM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(IsWindow(hwnd));
  // Closing with the default handling gives WM_CLOSE, WM_DESTROY and WM_NCDESTROY, and nothing
  // else.
  EXPECT_EQ(recorder().messages(hwnd), (std::vector<UINT>{WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
}

TEST_F(WindowTest, FailedCreationReturnsNull) {
  recorder().setHandler([](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // Returning -1 from WM_CREATE refuses creation; the window still gets one WM_DESTROY before
    // CreateWindowExW returns null.
    if (msg == WM_CREATE) return -1;
    return std::nullopt;
  });
  HWND refused = create(WS_POPUP);
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(recorder().of(WM_DESTROY).size(), 1u);
  EXPECT_EQ(CreateWindowExW(0, L"NoSuchClass", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(WindowTest, ParentsOwnersAndTheirDestruction) {
  HWND owner = create(WS_OVERLAPPEDWINDOW);
  HWND popup = create(WS_POPUP, owner);
  HWND child = create(WS_CHILD | WS_VISIBLE, popup, {5, 6, 25, 16});
  ASSERT_TRUE(owner && popup && child);
  EXPECT_EQ(GetParent(child), popup);
  EXPECT_EQ(GetParent(popup), owner);  // a popup's parent is its owner
  EXPECT_EQ(GetWindow(popup, GW_OWNER), owner);
  EXPECT_EQ(GetWindow(child, GW_OWNER), nullptr);
  EXPECT_EQ(GetAncestor(child, GA_ROOT), popup);
  EXPECT_TRUE(IsChild(popup, child));
  EXPECT_FALSE(IsChild(owner, popup));

  SetWindowPos(popup, nullptr, 300, 200, 80, 60, SWP_NOZORDER);
  RECT r;
  // The popup's client origin is 300, 200, so the child at 5, 6 lands at 305, 206, and 20 by 10
  // later at 325, 216.
  GetWindowRect(child, &r);
  expectRect(r, 305, 206, 325, 216);  // children are placed in the parent's client area
  POINT p{1, 2};
  // Point 1, 2 in the child becomes 306, 208 on screen, and that point is 6, 8 in the popup's
  // client area.
  ClientToScreen(child, &p);
  EXPECT_EQ(p.x, 306);
  EXPECT_EQ(p.y, 208);
  ScreenToClient(popup, &p);
  EXPECT_EQ(p.x, 6);
  EXPECT_EQ(p.y, 8);

  recorder().clear();
  DestroyWindow(owner);  // takes the owned popup and its child along
  EXPECT_FALSE(IsWindow(popup));
  EXPECT_FALSE(IsWindow(child));
  std::vector<std::pair<HWND, UINT>> order;
  for (auto& m : recorder().all())
    if (m.message == WM_DESTROY || m.message == WM_NCDESTROY) order.emplace_back(m.hwnd, m.message);
  // WM_DESTROY goes to the parent before the child and WM_NCDESTROY to the child before the
  // parent; the owned popup is finished before its owner.
  EXPECT_EQ(order, (std::vector<std::pair<HWND, UINT>>{{popup, WM_DESTROY},
                                                       {child, WM_DESTROY},
                                                       {child, WM_NCDESTROY},
                                                       {popup, WM_NCDESTROY},
                                                       {owner, WM_DESTROY},
                                                       {owner, WM_NCDESTROY}}));
}

TEST_F(WindowTest, WindowLongsStylesAndSubclassing) {
  HWND hwnd = create(WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, nullptr, {0, 0, 50, 50}, WS_EX_WINDOWEDGE);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)), WS_EX_WINDOWEDGE);
  // The toolkit's way of taking the resizing frame away.
  SetWindowLongW(hwnd, GWL_STYLE, GetWindowLongW(hwnd, GWL_STYLE) & ~static_cast<LONG>(WS_THICKFRAME | WS_MAXIMIZEBOX));
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)) & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0u);
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  EXPECT_TRUE(GetWindowLongW(hwnd, GWL_STYLE) & WS_VISIBLE);

  int object = 0;
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&object));
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&object));

  // Static so the captureless replacement procedure can reach them and convert to a plain WNDPROC.
  static WNDPROC previous = nullptr;
  static int subclassed = 0;
  previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_APP) return ++subclassed;
        return CallWindowProcW(previous, h, m, w, l);
      })));
  // SetWindowLongPtrW hands back the class procedure that was in place.
  EXPECT_EQ(previous, &testing_support::RecordingProc);
  // The replacement answers WM_APP itself with the incremented count, 1 on this first call.
  EXPECT_EQ(SendMessageW(hwnd, WM_APP, 0, 0), 1);
  recorder().clear();
  SendMessageW(hwnd, WM_APP + 1, 0, 0);  // passed on to the class procedure
  EXPECT_EQ(recorder().messages(hwnd), std::vector<UINT>{WM_APP + 1});
}

TEST_F(WindowTest, NoActivateWindowsAskForNoFocusThroughTheirHints) {
  const auto accepted = [this](HWND hwnd) { return testing_support::AsksForInputFocus(display_, hwnd); };
  const auto userTime = [this](HWND hwnd) {
    return testing_support::CardinalProperty(display_, hwnd, "_NET_WM_USER_TIME");
  };
  HWND quiet = create(WS_POPUP, nullptr, {0, 0, 50, 50}, WS_EX_NOACTIVATE);
  HWND normal = create(WS_POPUP);
  EXPECT_FALSE(accepted(quiet));
  // The two hints follow WS_EX_NOACTIVATE: no input focus goes together with a _NET_WM_USER_TIME
  // of 0.
  EXPECT_EQ(userTime(quiet), 0);
  EXPECT_TRUE(accepted(normal));
  EXPECT_EQ(userTime(normal), -1);
  // The style changes later too, in both directions; the other hints stay.
  SetWindowLongW(quiet, GWL_EXSTYLE, 0);
  SetWindowLongW(normal, GWL_EXSTYLE, static_cast<LONG>(WS_EX_NOACTIVATE));
  EXPECT_TRUE(accepted(quiet));
  EXPECT_EQ(userTime(quiet), -1);
  EXPECT_FALSE(accepted(normal));
  EXPECT_EQ(userTime(normal), 0);
  XWMHints* hints = XGetWMHints(display_, testing_support::XidOf(normal));
  ASSERT_NE(hints, nullptr);
  // Changing the style rewrites the focus field without dropping the StateHint already in the
  // hints.
  EXPECT_TRUE(hints->flags & StateHint);
  XFree(hints);
}

TEST_F(WindowTest, ShowStatesAndSystemCommands) {
  HWND hwnd = create(WS_OVERLAPPEDWINDOW, nullptr, {40, 30, 240, 130});
  EXPECT_FALSE(IsWindowVisible(hwnd));
  recorder().clear();
  // ShowWindow returns whether the window was visible before, so false here and true on the hide
  // below.
  EXPECT_FALSE(ShowWindow(hwnd, SW_SHOWNOACTIVATE));
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_EQ(recorder().messages(hwnd), (std::vector<UINT>{WM_SHOWWINDOW, WM_NCPAINT}));
  XSync(display_, False);
  EXPECT_TRUE(ShowWindow(hwnd, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(hwnd));
  ShowWindow(hwnd, SW_SHOWNA);

  SendMessageW(hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  EXPECT_TRUE(IsZoomed(hwnd));
  MONITORINFO info;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info));
  RECT r;
  GetWindowRect(hwnd, &r);
  // A maximized window fills the work area of its nearest monitor.
  expectRect(r, info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom);
  EXPECT_EQ(recorder().of(WM_SIZE).back().wParam, SIZE_MAXIMIZED);

  SendMessageW(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsZoomed(hwnd));
  GetWindowRect(hwnd, &r);
  // Restoring returns to the rectangle from before the maximize.
  expectRect(r, 40, 30, 240, 130);

  SendMessageW(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(hwnd));
  EXPECT_EQ(recorder().of(WM_SIZE).back().wParam, SIZE_MINIMIZED);
  ShowWindow(hwnd, SW_RESTORE);
  EXPECT_FALSE(IsIconic(hwnd));
  EXPECT_TRUE(IsWindowVisible(hwnd));

  SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);  // becomes WM_CLOSE, which destroys
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(WindowTest, PositionAndSizeReachTheServerAndComeBackAsMessages) {
  HWND hwnd = create(WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 10, 10});
  recorder().clear();
  ASSERT_TRUE(SetWindowPos(hwnd, nullptr, 123, 45, 321, 54, SWP_NOZORDER | SWP_NOACTIVATE));
  RECT r;
  GetWindowRect(hwnd, &r);
  // 123 + 321 = 444 and 45 + 54 = 99 give the expected right and bottom.
  expectRect(r, 123, 45, 444, 99);
  GetClientRect(hwnd, &r);
  expectRect(r, 0, 0, 321, 54);
  RECT onServer = serverRect(hwnd);
  // The independent connection sees the same position and size, so the change reached the server.
  expectRect(onServer, 123, 45, 444, 99);
  auto moves = recorder().of(WM_MOVE);
  // SetWindowPos produced exactly one WM_MOVE, carrying the new position.
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), 123);
  EXPECT_EQ(GET_Y_LPARAM(moves[0].lParam), 45);
  MoveWindow(hwnd, 7, 8, 9, 10, TRUE);
  // 7 + 9 = 16 and 8 + 10 = 18.
  expectRect(serverRect(hwnd), 7, 8, 16, 18);
  // What the server reports back changes nothing further.
  recorder().clear();
  // Pumps for 200 ms so that any event the server sends back for these moves is handled.
  PumpUntil([] { return false; }, 200ms);
  // No WM_MOVE came back, and the cached rectangle stays where MoveWindow put it.
  EXPECT_TRUE(recorder().of(WM_MOVE).empty());
  GetWindowRect(hwnd, &r);
  expectRect(r, 7, 8, 16, 18);
}

TEST_F(WindowTest, CallsFromAnotherThreadRunOnTheOwnerThread) {
  HWND hwnd = create(WS_POPUP, nullptr, {0, 0, 30, 30});
  const DWORD owner = GetCurrentThreadId();
  std::atomic<bool> done{false};
  // The owner thread runs these calls as it pumps in PumpUntil below; the recorded thread of each
  // resulting message shows this.
  std::thread other([&] {
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    SetWindowPos(hwnd, nullptr, 50, 60, 70, 80, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowTextW(hwnd, L"renamed");
    EXPECT_FALSE(DestroyWindow(hwnd));  // only the owner may destroy
    done = true;
  });
  ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
  other.join();
  EXPECT_TRUE(IsWindowVisible(hwnd));
  for (auto& m : recorder().all())
    if (m.message == WM_SIZE || m.message == WM_SHOWWINDOW || m.message == WM_SETTEXT) {
      EXPECT_EQ(m.thread, owner);
    }
  wchar_t text[32];
  // 7 is the length of "renamed" without the terminating null.
  EXPECT_EQ(GetWindowTextW(hwnd, text, 32), 7);
  EXPECT_STREQ(text, L"renamed");
  // 50 + 70 = 120 and 60 + 80 = 140.
  expectRect(serverRect(hwnd), 50, 60, 120, 140);
}

TEST_F(WindowTest, DesktopWindowIsTheScreen) {
  RECT r;
  ASSERT_TRUE(GetClientRect(GetDesktopWindow(), &r));
  // The desktop's client rectangle is the whole default screen.
  EXPECT_EQ(r.right, DisplayWidth(display_, DefaultScreen(display_)));
  EXPECT_EQ(r.bottom, DisplayHeight(display_, DefaultScreen(display_)));
  EXPECT_TRUE(IsWindow(GetDesktopWindow()));
}

TEST_F(WindowTest, FindWindowExFindsAnotherProcessWindowByTitle) {
  HWND own = create(WS_POPUP, nullptr, {0, 0, 10, 10});
  SetWindowTextW(own, L"Qeld own title");
  EXPECT_EQ(FindWindowExW(nullptr, nullptr, nullptr, L"Qeld own title"), own);
  EXPECT_EQ(FindWindowExW(nullptr, nullptr, RecordingClass(), L"Qeld own title"), own);
  // A class filter that does not match hides a window even when the title matches.
  EXPECT_EQ(FindWindowExW(nullptr, nullptr, L"OtherClass", L"Qeld own title"), nullptr);

  const wchar_t* title = L"Ormavel \u5FAE\u7AEF";  // a title with CJK characters
  // xmessage gets the title as UTF-8 bytes; the search below must find it by the wide title.
  std::string utf8 = "Ormavel \xE5\xBE\xAE\xE7\xAB\xAF";
  std::vector<std::string> args{"xmessage", "-title", utf8, "-geometry", "+200+200", "game window"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawnp(&pid, "xmessage", nullptr, nullptr, argv.data(), environ), 0);
  HWND found = nullptr;
  // Polls up to 2000 times at 10 ms, about 20 s, for the new window to appear.
  for (int i = 0; i < 2000 && !found; ++i) {
    found = FindWindowExW(nullptr, nullptr, nullptr, title);
    if (!found) std::this_thread::sleep_for(10ms);
  }
  ASSERT_NE(found, nullptr);
  EXPECT_TRUE(IsWindow(found));
  DWORD pidOfWindow = 0;
  GetWindowThreadProcessId(found, &pidOfWindow);
  wchar_t text[64];
  GetWindowTextW(found, text, 64);
  // The text read back from the other process's window equals the wide title.
  EXPECT_STREQ(text, title);
  RECT r;
  EXPECT_TRUE(GetWindowRect(found, &r));
  EXPECT_GT(r.right, r.left);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  // After the process is killed and reaped, its window disappears within the same polling bound.
  for (int i = 0; i < 2000 && IsWindow(found); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(IsWindow(found));
}

}  // namespace
