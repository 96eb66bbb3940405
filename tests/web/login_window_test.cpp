// The login window on a 2560x1440 X screen with pages in headless Chromium: its address, its two
// navigations, the login report and every way it closes.
#include "web/login_window.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/browser/browser_keeper.h"
#include "platform/codepage/codepage.h"
#include "platform/kernel/debug_output.h"
#include "tests/web/web_window_testing.h"
#include "ui/render/dib_canvas.h"
#include "web/web_browser_ex.h"
// Last: Xlib's macros.
#include "tests/support/window_manager_close.h"

namespace {

using web_testing::kDevice;
using web_testing::PageSite;
using web_testing::WebWindowEnvironment;

class LoginWindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (window_ && IsWindow(window_->GetHWND())) DestroyWindow(window_->GetHWND());
    skin_testing::PumpFor(std::chrono::milliseconds(50));
  }

  // A shown login window on the site's "/web-sdk/" page. Each callable records, at the moment it
  // runs, whether a WM_CLOSE with 1 is already waiting for the window.
  void Open(const std::string& page) {
    site_.Add("/web-sdk/", page);
    window_ = std::make_unique<LoginWindow>(site_.Url("/web-sdk/"), kDevice);
    window_->mCloseCallback = [this] { closes_.push_back(CloseIsPosted()); };
    window_->mLoginCallback = [this](std::string text) { logins_.push_back(std::move(text)); };
    ASSERT_NE(window_->Create(nullptr, L"QeldGameLauncherVantu", WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, 0),
              nullptr);
    window_->CenterWindow();
    ::ShowWindow(window_->GetHWND(), SW_SHOW);
  }

  bool CloseIsPosted() const {
    MSG msg;
    return PeekMessageW(&msg, window_->GetHWND(), WM_CLOSE, WM_CLOSE, PM_NOREMOVE) && msg.wParam == 1;
  }

  bool PumpUntilClosed() {
    return skin_testing::PumpUntil([&] { return !IsWindow(window_->GetHWND()); }, testing_support::kPatience);
  }

  // What the window shows in the middle of its browser area (0xRRGGBB).
  std::uint32_t BrowserAreaPixel() const {
    const SkinUI::DibCanvas& picture = window_->GetManager().GetLayeredPicture();
    const POINT centre = web_testing::Centre(window_->mBrowser->GetPos());
    if (centre.x >= picture.width() || centre.y >= picture.height()) return 0xDEADu;
    return picture.row(centre.y)[centre.x] & 0xFFFFFFu;
  }
  bool PumpUntilBrowserAreaShows(std::uint32_t colour) {
    return skin_testing::PumpUntil([&] { return BrowserAreaPixel() == colour; }, testing_support::kPatience);
  }

  PageSite site_;
  std::unique_ptr<LoginWindow> window_;
  std::vector<bool> closes_;
  std::vector<std::string> logins_;
};

TEST_F(LoginWindowTest, AddressCarriesTheConfigurationTheScreenAndTheDevice) {
  platform::DebugCapture debug;
  LoginWindow window("https://sdk.example.test/web-sdk/", kDevice);
  const std::string head =
      "https://sdk.example.test/web-sdk/#/login?app_id=MAL7379999&game_id=1000016"
      "&app_key=5e0c7a14b2f93d68e71a0c47b5d2f8e3&facebook_app_id=517203846192047"
      "&facebook_client_token=a7c2e94f1b086d3ea5f7c1e08b4d29f6&af_id=Tq8LzRw2YpHs5VnKc7XbE"
      "&system_name=windows&screen=2560x1440&mac=";
  const std::string middle = "&package_version=20221102&package_name=com.hobra.qeld.vtkr&uid=";
  EXPECT_EQ(window.mLoadUrl, head + kDevice + middle + kDevice);
  // The debug line shows the device identity masked.
  EXPECT_EQ(debug.lines(), std::vector<std::string>{"LoginWindow, mLoadUrl=" + head + "3f2a…" + middle + "3f2a…"});
  EXPECT_EQ(window.GetHWND(), nullptr);  // no native window yet
}

TEST_F(LoginWindowTest, NavigatesToBlankThenStaysOnTheLoginPageAndShowsIt) {
  platform::DebugCapture debug;
  Open(
      "<style>body { margin: 0; background: #3366cc }</style>"
      "<script>window.addEventListener('load', function () { report(location.href); });</script>");
  ASSERT_TRUE(site_.PumpUntilReports(1));
  EXPECT_TRUE(PumpUntilBrowserAreaShows(0x3366CC)) << std::hex << BrowserAreaPixel();
  EXPECT_EQ(site_.Reports()[0], window_->mLoadUrl);
  EXPECT_EQ(site_.Hits("/web-sdk/"), 1);
  ASSERT_NE(window_->mBrowser, nullptr);
  // The login page is announced; "about:blank" loads without a request, which the platform
  // browser does not report.
  EXPECT_GE(debug.count("BeforeNavigate2"), 1u);
  // The page got the device identity; the window took away its sizing frame.
  EXPECT_EQ(window_->mBrowser->mDevice, kDevice);
  EXPECT_EQ(GetWindowLongW(window_->GetHWND(), GWL_STYLE) & static_cast<LONG>(WS_THICKFRAME | WS_MAXIMIZEBOX), 0);
  RECT rect;
  GetWindowRect(window_->GetHWND(), &rect);
  EXPECT_EQ(rect.right - rect.left, 1280);
  EXPECT_EQ(rect.bottom - rect.top, 720);
}

TEST_F(LoginWindowTest, LoginResultReachesTheCallbackUnchangedAndTheWindowStays) {
  const std::vector<std::string> texts = {
      R"({"uuid":"412345","login_token":"a1b2c3"})",
      "not json at all",
      "登录成功 \"quoted\" \\ back",
      "",
  };
  std::string calls;
  for (const auto& text : texts) calls += "window.external.login_success(" + web_testing::JsString(text) + ");";
  platform::DebugCapture debug;
  Open("<script>window.addEventListener('load', function () {" + calls + "report('done'); });</script>");
  ASSERT_TRUE(skin_testing::PumpUntil([&] { return logins_.size() == texts.size(); }, testing_support::kPatience));
  EXPECT_EQ(logins_, texts);
  // The debug lines show the token masked; texts without one as they came.
  const std::vector<std::string> shown = {R"({"uuid":"412345","login_token":"a1b2…"})", texts[1], texts[2], texts[3]};
  for (const auto& text : shown) {
    EXPECT_EQ(debug.count("AppLogin. " + text), 1u) << text;
    EXPECT_EQ(debug.count("LoginWindow, AppLogin, param: " + text), 1u) << text;
  }
  for (const std::string& line : debug.lines()) EXPECT_EQ(line.find("a1b2c3"), std::string::npos) << line;
  skin_testing::PumpFor(std::chrono::milliseconds(200));
  EXPECT_TRUE(IsWindow(window_->GetHWND()));
  EXPECT_TRUE(IsWindowVisible(window_->GetHWND()));
  EXPECT_TRUE(closes_.empty());
}

// Every way the player or the page closes the window: the close is posted first, then the close
// callable runs exactly once, and the window goes.
enum class CloseWay { CloseButton, PageClose, PageOpenUrl, Escape, EscapeInPage, WindowManager };

class LoginWindowClose : public LoginWindowTest, public ::testing::WithParamInterface<CloseWay> {};

TEST_P(LoginWindowClose, RunsTheCloseCallableOnceAfterPostingTheClose) {
  const CloseWay way = GetParam();
  WebWindowEnvironment::ForgetOpenedAddresses();
  const std::string call = way == CloseWay::PageClose     ? "window.external.close_window();"
                           : way == CloseWay::PageOpenUrl ? "window.external.open_url(location.origin + '/help');"
                                                          : "";
  platform::DebugCapture debug;
  Open("<script>window.addEventListener('load', function () { report('loaded');" + call + "});</script>");
  ASSERT_TRUE(site_.PumpUntilReports(1));
  if (way == CloseWay::CloseButton) {
    auto* button = window_->GetManager().FindControl(L"closebtn");
    ASSERT_NE(button, nullptr);
    web_testing::ClickAt(window_->GetHWND(), web_testing::Centre(button->GetPos()));
  } else if (way == CloseWay::Escape) {
    PostMessageW(window_->GetHWND(), WM_KEYDOWN, VK_ESCAPE, 0);
  } else if (way == CloseWay::EscapeInPage) {
    const HWND page = window_->mBrowser->GetHostWindow();
    ASSERT_NE(page, nullptr);
    SetFocus(page);
    PostMessageW(page, WM_KEYDOWN, VK_ESCAPE, 0);
  } else if (way == CloseWay::WindowManager) {
    ASSERT_TRUE(testing_support::CloseLikeAWindowManager(window_->GetHWND()));
  }
  ASSERT_TRUE(PumpUntilClosed());
  EXPECT_EQ(closes_, std::vector<bool>{true});
  EXPECT_TRUE(logins_.empty());
  EXPECT_EQ(debug.count("LoginWindow, AppClose"), 1u);
  if (way == CloseWay::CloseButton) {
    const auto lines = debug.lines();
    const auto appClose = std::find(lines.begin(), lines.end(), "LoginWindow, AppClose");
    ASSERT_NE(appClose, lines.begin());
    EXPECT_EQ(*(appClose - 1), "LoginWindow Notify...");
  }
  if (way == CloseWay::PageOpenUrl) {
    EXPECT_EQ(debug.count("open_url. url: " + site_.Url("/help")), 1u);
    EXPECT_TRUE(testing_support::eventually(
        [&] { return WebWindowEnvironment::OpenedAddresses() == std::vector<std::string>{site_.Url("/help")}; }));
  }
}

std::string CloseWayName(const ::testing::TestParamInfo<CloseWay>& info) {
  static const char* const names[] = {"CloseButton", "PageClose",    "PageOpenUrl",
                                      "Escape",      "EscapeInPage", "WindowManager"};
  return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Ways, LoginWindowClose,
                         ::testing::Values(CloseWay::CloseButton, CloseWay::PageClose, CloseWay::PageOpenUrl,
                                           CloseWay::Escape, CloseWay::EscapeInPage, CloseWay::WindowManager),
                         CloseWayName);

TEST_F(LoginWindowTest, MinimiseButtonMinimisesWithoutCallables) {
  Open("<script>window.addEventListener('load', function () { report('loaded'); });</script>");
  ASSERT_TRUE(site_.PumpUntilReports(1));
  auto* button = window_->GetManager().FindControl(L"minbtn");
  ASSERT_NE(button, nullptr);
  platform::DebugCapture debug;
  web_testing::ClickAt(window_->GetHWND(), web_testing::Centre(button->GetPos()));
  ASSERT_TRUE(skin_testing::PumpUntil([&] { return IsIconic(window_->GetHWND()) != FALSE; }));
  skin_testing::PumpFor(std::chrono::milliseconds(100));
  EXPECT_TRUE(IsWindow(window_->GetHWND()));
  EXPECT_TRUE(closes_.empty());
  EXPECT_TRUE(logins_.empty());
  EXPECT_GE(debug.count("LoginWindow Notify..."), 1u);
  EXPECT_EQ(debug.count("LoginWindow, AppClose"), 0u);
}

// The window's page and the browser it needs end with the window, although the window object
// lives on.
TEST_F(LoginWindowTest, ClosingTheWindowEndsItsPageAndTheBrowserProcess) {
  Open("<script>window.addEventListener('load', function () { report('loaded'); });</script>");
  ASSERT_TRUE(site_.PumpUntilReports(1));
  auto browser = platform::browser::BrowserKeeper::Process().Running();
  ASSERT_TRUE(browser);
  const pid_t pid = browser->pid();
  browser.reset();
  window_->AppClose();
  ASSERT_TRUE(PumpUntilClosed());
  EXPECT_TRUE(testing_support::eventually([&] { return kill(pid, 0) != 0 && errno == ESRCH; }));
  EXPECT_EQ(platform::browser::BrowserKeeper::Process().Running(), nullptr);
}

// A browser that dies while the window shows its page starts again and shows the page again; when
// the new one dies soon after too, the area shows the error picture and the window still closes.
TEST_F(LoginWindowTest, AKilledBrowserComesBackWithThePageAndASecondDeathShowsAnError) {
  const std::string page =
      "<style>body { margin: 0; background: #3366cc }</style>"
      "<script>window.addEventListener('load', function () { report('loaded'); });</script>";
  platform::DebugCapture debug(true);  // echoed: what the browser's restart said shows in a failure's log
  Open(page);
  ASSERT_TRUE(site_.PumpUntilReports(1));
  ASSERT_TRUE(PumpUntilBrowserAreaShows(0x3366CC)) << std::hex << BrowserAreaPixel();
  const auto browserPid = [] {
    auto browser = platform::browser::BrowserKeeper::Process().Running();
    return browser ? browser->pid() : 0;
  };
  // Served from now on: a picture of it can only come from the new browser.
  site_.Add("/web-sdk/",
            "<style>body { margin: 0; background: #cc6633 }</style>"
            "<script>window.addEventListener('load', function () { report('again'); });</script>");
  const pid_t first = browserPid();
  kill(first, SIGKILL);
  ASSERT_TRUE(site_.PumpUntilReports(2));
  EXPECT_EQ(site_.Reports()[1], "again");
  EXPECT_TRUE(PumpUntilBrowserAreaShows(0xCC6633)) << std::hex << BrowserAreaPixel();
  EXPECT_EQ(debug.count("web browser: the browser process ended unexpectedly (killed by signal 9); its pages start "
                        "again in a new one"),
            1u);

  const pid_t second = browserPid();
  EXPECT_NE(second, first);
  kill(second, SIGKILL);
  EXPECT_TRUE(PumpUntilBrowserAreaShows(0xF5F5F5)) << std::hex << BrowserAreaPixel();  // the error picture
  EXPECT_EQ(debug.count("web browser: the browser process ended unexpectedly (killed by signal 9); its pages show "
                        "an error"),
            1u);
  auto* button = window_->GetManager().FindControl(L"closebtn");
  ASSERT_NE(button, nullptr);
  web_testing::ClickAt(window_->GetHWND(), web_testing::Centre(button->GetPos()));
  ASSERT_TRUE(PumpUntilClosed());
  EXPECT_EQ(closes_, std::vector<bool>{true});
  EXPECT_EQ(site_.Reports().size(), 2u);
}

}  // namespace
