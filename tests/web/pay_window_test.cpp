// The pay window over an owner window of the test: its size, its modality, and how the payment
// page ends it through the bridge.
#include "web/pay_window.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/browser/browser_keeper.h"
#include "platform/com/com_ptr.h"
#include "platform/kernel/debug_output.h"
#include "tests/web/web_window_testing.h"
#include "ui/render/dib_canvas.h"
#include "web/web_browser_ex.h"
// Last: Xlib's macros.
#include "tests/support/window_manager_close.h"

namespace {

using web_testing::PageSite;
using web_testing::WebWindowEnvironment;

constexpr DWORD kPayStyle = WS_POPUPWINDOW | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_DLGFRAME;

// What the window's thread saw at the moment a debug line was written.
struct Moment {
  std::string line;
  bool ownerEnabled;
  bool payExists;
};

class PayWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"PayOwnerWindow";
    RegisterClassExW(&wc);
    owner_ = CreateWindowExW(0, L"PayOwnerWindow", L"Ormavel", WS_POPUP | WS_VISIBLE, 100, 100, 800, 600, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(owner_, nullptr);
    WebWindowEnvironment::ForgetOpenedAddresses();
  }
  void TearDown() override {
    platform::SetDebugOutputHook({});
    if (owner_) DestroyWindow(owner_);
    skin_testing::PumpFor(std::chrono::milliseconds(50));
  }

  // Creates, centres and runs a pay window on `path` as the controller does; answers ShowModal's
  // result. Every debug line written meanwhile is recorded with the owner's and window's state.
  UINT RunPayWindow(const std::string& path) {
    PayWindow pay;
    pay.mLoadUrl = site_.Url(path);
    HWND hwnd = nullptr;
    platform::SetDebugOutputHook(
        [&](std::string_view line) {
          {
            std::lock_guard lock(mutex_);
            moments_.push_back({std::string(line), IsWindowEnabled(owner_) != FALSE, hwnd && IsWindow(hwnd)});
          }
          if (onLine_) onLine_(pay, line);
        },
        true);
    hwnd = pay.Create(owner_, L"pay", kPayStyle, WS_EX_WINDOWEDGE);
    EXPECT_NE(hwnd, nullptr);
    if (!hwnd) return 0;
    RECT rect;
    GetWindowRect(hwnd, &rect);
    sizes_.push_back({rect.right - rect.left, rect.bottom - rect.top});
    owners_.push_back(GetWindow(hwnd, GW_OWNER));
    pay.CenterWindow();
    const UINT result = pay.ShowModal();
    platform::SetDebugOutputHook({});
    EXPECT_FALSE(IsWindow(hwnd));
    return result;
  }

  const Moment* Find(const std::string& line) const {
    std::lock_guard lock(mutex_);
    for (const auto& moment : moments_)
      if (moment.line == line) return &moment;
    return nullptr;
  }

  PageSite site_;
  HWND owner_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<Moment> moments_;
  std::vector<SIZE> sizes_;
  std::vector<HWND> owners_;
  // Runs on the window's thread for each debug line written while a pay window runs.
  std::function<void(PayWindow&, std::string_view)> onLine_;
};

// The page reports a login (which the pay window only logs), then closes its window.
TEST_F(PayWindowTest, IsOneByOneAndModalOverItsOwnerUntilThePageClosesIt) {
  site_.Add("/pay/",
            "<div style='width:3000px;height:3000px'>a big page</div>"
            "<script>window.addEventListener('load', function () {"
            "  window.external.login_success('{\"uuid\":\"1\",\"login_token\":\"t\"}');"
            "  setTimeout(function () { window.external.close_window(); }, 300);"
            "});</script>");
  EXPECT_EQ(RunPayWindow("/pay/"), 1u);
  ASSERT_EQ(sizes_.size(), 1u);
  EXPECT_EQ(sizes_[0].cx, 1);
  EXPECT_EQ(sizes_[0].cy, 1);
  EXPECT_EQ(owners_[0], owner_);

  const Moment* login = Find(R"(AppLogin. {"uuid":"1","login_token":"…"})");
  ASSERT_NE(login, nullptr);
  EXPECT_FALSE(login->ownerEnabled);  // modal: the owner is disabled while the window exists
  EXPECT_TRUE(login->payExists);      // a login does not close the pay window
  const Moment* close = Find("Close PayWindow");
  ASSERT_NE(close, nullptr);
  EXPECT_FALSE(close->ownerEnabled);
  EXPECT_TRUE(IsWindowEnabled(owner_));
  EXPECT_TRUE(WebWindowEnvironment::OpenedAddresses().empty());
}

// open_url hands http and https addresses to the system browser and refuses every other scheme;
// the window closes either way and ShowModal answers 1.
TEST_F(PayWindowTest, OpenUrlClosesTheWindowAndOpensOnlyWebAddresses) {
  struct Case {
    std::string address;
    bool opened;
  };
  const std::vector<Case> cases = {
      {site_.Url("/checkout/?order=7"), true}, {"https://127.0.0.1:9/checkout", true},
      {"file:///etc/passwd", false},           {"/bin/sh", false},
      {"javascript:alert(1)", false},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    WebWindowEnvironment::ForgetOpenedAddresses();
    moments_.clear();
    const std::string path = "/pay" + std::to_string(++round) + "/";
    site_.Add(path,
              "<script>window.addEventListener('load', function () {"
              "  window.external.open_url(" +
                  web_testing::JsString(c.address) +
                  ");"
                  "});</script>");
    EXPECT_EQ(RunPayWindow(path), 1u);
    EXPECT_NE(Find("open_url. url: " + c.address), nullptr);
    EXPECT_NE(Find("Close PayWindow"), nullptr);
    EXPECT_TRUE(IsWindowEnabled(owner_));
    if (c.opened) {
      EXPECT_TRUE(testing_support::eventually(
          [&] { return WebWindowEnvironment::OpenedAddresses() == std::vector<std::string>{c.address}; }));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      EXPECT_TRUE(WebWindowEnvironment::OpenedAddresses().empty());
    }
  }
}

// A page that never closes its window: the player ends it with Escape, which reaches the window
// from the page that has the keyboard focus.
TEST_F(PayWindowTest, EscapeInThePageEndsAPageThatNeverCloses) {
  site_.Add("/stuck/",
            "<script>window.addEventListener('load', function () {"
            "  window.external.login_success('ready'); });</script>");
  onLine_ = [](PayWindow& pay, std::string_view line) {
    if (line != "AppLogin. ready") return;
    const HWND page = pay.mBrowser->GetHostWindow();
    SetFocus(page);
    PostMessageW(page, WM_KEYDOWN, VK_ESCAPE, 0);
  };
  EXPECT_EQ(RunPayWindow("/stuck/"), 1u);
  EXPECT_TRUE(IsWindowEnabled(owner_));
  EXPECT_EQ(Find("Close PayWindow"), nullptr);  // not the page's close
}

// The window manager's close (Alt+F4 on the pay window) ends it as the page's "close_window" does.
TEST_F(PayWindowTest, WindowManagerCloseEndsItLikeThePage) {
  site_.Add("/stuck/",
            "<script>window.addEventListener('load', function () {"
            "  window.external.login_success('ready'); });</script>");
  onLine_ = [](PayWindow& pay, std::string_view line) {
    if (line != "AppLogin. ready") return;
    EXPECT_TRUE(testing_support::CloseLikeAWindowManager(pay.GetHWND()));
  };
  EXPECT_EQ(RunPayWindow("/stuck/"), 1u);
  EXPECT_TRUE(IsWindowEnabled(owner_));
  const Moment* close = Find("Close PayWindow");
  ASSERT_NE(close, nullptr);
  EXPECT_FALSE(close->ownerEnabled);
}

// Each payment request gets a window of its own; the next one runs only after the previous one
// has returned, and it works like the first.
TEST_F(PayWindowTest, ASecondPayWindowWorksAfterTheFirstClosed) {
  // The window's page ends with the window: the page closes it once its report has been sent.
  site_.Add("/pay/",
            "<script>window.addEventListener('load', function () { report(location.search).then("
            "  function () { window.external.close_window(); }); });</script>");
  for (int i = 1; i <= 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(RunPayWindow("/pay/?n=" + std::to_string(i)), 1u);
    EXPECT_EQ(site_.Hits("/pay/"), i);
    EXPECT_TRUE(IsWindowEnabled(owner_));
  }
  EXPECT_TRUE(testing_support::eventually([&] { return site_.Reports().size() == 2; }));
  EXPECT_EQ(site_.Reports(), (std::vector<std::string>{"?n=1", "?n=2"}));
}

// The window's one pixel of browser area shows the payment page.
TEST_F(PayWindowTest, ItsBrowserAreaShowsThePaymentPage) {
  site_.Add("/shown/", "<style>body { margin: 0; background: #3366cc }</style>");
  PayWindow pay;
  pay.mLoadUrl = site_.Url("/shown/");
  ASSERT_NE(pay.Create(owner_, L"pay", kPayStyle, WS_EX_WINDOWEDGE), nullptr);
  pay.CenterWindow();
  ::ShowWindow(pay.GetHWND(), SW_SHOW);
  platform::ComPtr<IViewObject> view;
  ASSERT_EQ(pay.mBrowser->GetControl(IID_IViewObject, reinterpret_cast<void**>(view.put())), S_OK);
  SkinUI::DibCanvas area(1, 1);
  const RECT bounds{0, 0, 1, 1};
  auto shown = [&] {
    area.Clear(bounds);
    view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, area.dc(), &bounds, nullptr, nullptr, 0);
    return area.row(0)[0] & 0xFFFFFFu;
  };
  EXPECT_TRUE(skin_testing::PumpUntil([&] { return shown() == 0x3366CCu; }, testing_support::kPatience))
      << std::hex << shown();
  pay.AppClose();
  EXPECT_TRUE(skin_testing::PumpUntil([&] { return !IsWindow(pay.GetHWND()); }));
}

// The browser runs while a pay window needs it: it ends once the window has gone, and the next pay
// window starts a fresh one.
TEST_F(PayWindowTest, TheBrowserRunsOnlyWhileAPayWindowNeedsIt) {
  site_.Add("/pay/",
            "<script>window.addEventListener('load', function () {"
            "  window.external.login_success('loaded'); window.external.close_window(); });</script>");
  std::vector<pid_t> browsers;
  onLine_ = [&](PayWindow&, std::string_view line) {
    if (line != "AppLogin. loaded") return;
    auto browser = platform::browser::BrowserKeeper::Process().Running();
    browsers.push_back(browser ? browser->pid() : 0);
  };
  for (int i = 1; i <= 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(RunPayWindow("/pay/?n=" + std::to_string(i)), 1u);
    ASSERT_EQ(browsers.size(), static_cast<std::size_t>(i));
    ASSERT_NE(browsers.back(), 0);
    EXPECT_TRUE(testing_support::eventually([&] { return kill(browsers.back(), 0) != 0 && errno == ESRCH; }));
    EXPECT_EQ(platform::browser::BrowserKeeper::Process().Running(), nullptr);
  }
  EXPECT_NE(browsers[0], browsers[1]);
}

}  // namespace
