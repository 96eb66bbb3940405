// The launcher's browser event handlers: the new-window rule, their answers to the host
// questions, and what they do with real pages in headless Chromium.
#include "web/custom_web_event_handler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/kernel/debug_output.h"
#include "tests/web/web_window_testing.h"
#include "web/login_window.h"
#include "web/pay_window.h"
#include "web/web_browser_ex.h"

namespace {

using web_testing::PageSite;
using web_testing::WebWindowEnvironment;

// NewWindow3's cancel flag after the handler saw `address`.
VARIANT_BOOL CancelFor(SkinUI::CWebBrowserEventHandler& handler, const wchar_t* address) {
  VARIANT_BOOL cancel = VARIANT_FALSE;
  VARIANT_BOOL* cancelRef = &cancel;
  IDispatch* newWindow = nullptr;
  IDispatch** newWindowRef = &newWindow;
  BSTR context = SysAllocString(L"http://127.0.0.1/page");
  BSTR url = SysAllocString(address);
  handler.NewWindow3(newWindowRef, cancelRef, 0, context, url);
  SysFreeString(url);
  SysFreeString(context);
  return cancel;
}

TEST(NewWindowRule, OnlyAddressesBeginningWithLowerCaseJavascriptAreCancelled) {
  struct Case {
    const wchar_t* address;
    bool cancelled;
  };
  const Case cases[] = {
      {L"javascript:void(0)", true},
      {L"javascript", true},  // exactly ten characters
      {L"javascriptx", true},
      {L"javascrip", false},  // shorter than ten
      {L"Javascript:void(0)", false},
      {L"JAVASCRIPT:alert(1)", false},
      {L" javascript:void(0)", false},
      {L"http://127.0.0.1/popup", false},
      {L"", false},
  };
  CCustomWebEventHandler login;
  CustomPayWebEventHandler pay;
  for (const Case& c : cases) {
    EXPECT_EQ(CancelFor(login, c.address) != VARIANT_FALSE, c.cancelled) << platform::ToUtf8(c.address);
    EXPECT_EQ(CancelFor(pay, c.address) != VARIANT_FALSE, c.cancelled) << platform::ToUtf8(c.address);
  }
  VARIANT_BOOL cancel = VARIANT_FALSE;
  VARIANT_BOOL* cancelRef = &cancel;
  IDispatch** noWindow = nullptr;
  login.NewWindow3(noWindow, cancelRef, 0, nullptr, nullptr);  // no address at all: not cancelled
  EXPECT_EQ(cancel, VARIANT_FALSE);
}

// The answers the browser control hands on to the page's document host: no context menu, keys
// stay with the browser, nothing is downloaded.
TEST(HostAnswers, AreTheLaunchersFixedValues) {
  CCustomWebEventHandler login;
  CustomPayWebEventHandler pay;
  for (SkinUI::CWebBrowserEventHandler* handler :
       {static_cast<SkinUI::CWebBrowserEventHandler*>(&login), static_cast<SkinUI::CWebBrowserEventHandler*>(&pay)}) {
    POINT at{1, 1};
    MSG msg{};
    IDispatch* external = nullptr;
    IDropTarget* drop = nullptr;
    LPOLESTR key = nullptr;
    EXPECT_EQ(handler->ShowContextMenu(0, &at, nullptr, nullptr), S_OK);
    EXPECT_EQ(handler->GetHostInfo(nullptr), S_OK);
    EXPECT_EQ(handler->ShowUI(0, nullptr, nullptr, nullptr, nullptr), S_FALSE);
    EXPECT_EQ(handler->HideUI(), S_OK);
    EXPECT_EQ(handler->UpdateUI(), S_OK);
    EXPECT_EQ(handler->EnableModeless(TRUE), S_OK);
    EXPECT_EQ(handler->OnDocWindowActivate(TRUE), S_OK);
    EXPECT_EQ(handler->OnFrameWindowActivate(TRUE), S_OK);
    EXPECT_EQ(handler->ResizeBorder(nullptr, nullptr, TRUE), S_OK);
    EXPECT_EQ(handler->TranslateAccelerator(&msg, nullptr, 0), S_FALSE);
    EXPECT_EQ(handler->GetOptionKeyPath(&key, 0), S_OK);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(handler->GetDropTarget(nullptr, &drop), E_NOTIMPL);
    EXPECT_EQ(handler->GetExternal(&external), E_NOTIMPL);
    EXPECT_EQ(external, nullptr);
    EXPECT_EQ(handler->TranslateUrl(0, nullptr, nullptr), S_OK);
    EXPECT_EQ(handler->FilterDataObject(nullptr, nullptr), S_OK);
    EXPECT_EQ(handler->Download(nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, 0), S_OK);
  }
}

class HandlerInAWindow : public ::testing::Test {
 protected:
  void TearDown() override {
    if (pay_ && IsWindow(pay_->GetHWND())) DestroyWindow(pay_->GetHWND());
    if (login_ && IsWindow(login_->GetHWND())) DestroyWindow(login_->GetHWND());
    skin_testing::PumpFor(std::chrono::milliseconds(50));
  }
  void Open(const std::string& path) {
    pay_ = std::make_unique<PayWindow>();
    pay_->mLoadUrl = site_.Url(path);
    ASSERT_NE(pay_->Create(nullptr, L"pay", WS_POPUPWINDOW | WS_VISIBLE, WS_EX_WINDOWEDGE), nullptr);
  }

  PageSite site_;
  std::unique_ptr<PayWindow> pay_;
  std::unique_ptr<LoginWindow> login_;
};

// The page and each of its two frames: one "BeforeNavigate2" line each, and every navigation
// goes ahead. ("about:blank" loads without a request, which the platform browser does not report.)
TEST_F(HandlerInAWindow, EachNavigationOfPageAndFramesWritesOneLine) {
  site_.Add("/frames/",
            "<iframe src='/frame-a'></iframe><iframe src='/frame-b'></iframe>"
            "<script>window.addEventListener('load', function () { report('loaded'); });</script>");
  site_.Add("/frame-a", "a");
  site_.Add("/frame-b", "b");
  platform::DebugCapture debug;
  Open("/frames/");
  ASSERT_TRUE(site_.PumpUntilReports(1));
  EXPECT_EQ(site_.Hits("/frame-a"), 1);
  EXPECT_EQ(site_.Hits("/frame-b"), 1);
  EXPECT_EQ(debug.count("BeforeNavigate2"), 3u);
}

// A new window for an ordinary address is not cancelled: the platform shows it in the system
// browser, outside the launcher, when the player's click asked for it. One the page asks for on its
// own (on load) reaches nobody. (The "javascript" rule is the table above: such an address would
// be refused by the shell as well, so the page cannot show the difference.)
TEST_F(HandlerInAWindow, AnOrdinaryNewWindowFromAClickIsLeftToTheSystemBrowser) {
  site_.Add("/opener/",
            "<style>html, body { margin: 0; height: 100% }</style><script>"
            "window.addEventListener('load', function () {"
            "  window.open('javascript:void(0)');"
            "  window.open('/on-load');"
            "  report('opened');"
            "});"
            "document.addEventListener('click', function () { window.open('/popup'); });"
            "</script>");
  site_.Add("/popup", "popup");
  WebWindowEnvironment::ForgetOpenedAddresses();
  platform::DebugCapture debug;
  login_ = std::make_unique<LoginWindow>(site_.Url("/opener/"), web_testing::kDevice);
  ASSERT_NE(login_->Create(nullptr, L"QeldGameLauncherVantu", WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, 0),
            nullptr);
  ASSERT_TRUE(site_.PumpUntilReports(1));
  ASSERT_TRUE(skin_testing::PumpUntil(
      [&] {
        return debug.contains("web browser: a new window the page asked for without a click or key is not opened");
      },
      testing_support::kPatience));
  // The browser object's own window, which hands mouse input to the page.
  platform::ComPtr<IOleInPlaceActiveObject> active;
  ASSERT_EQ(login_->mBrowser->GetWebBrowser2()->QueryInterface(IID_IOleInPlaceActiveObject,
                                                               reinterpret_cast<void**>(active.put())),
            S_OK);
  HWND view = nullptr;
  ASSERT_EQ(active->GetWindow(&view), S_OK);
  web_testing::ClickAt(view, POINT{40, 40});
  // The click's window reaches this thread's queue, then the system browser.
  ASSERT_TRUE(skin_testing::PumpUntil(
      [&] { return WebWindowEnvironment::OpenedAddresses() == std::vector<std::string>{site_.Url("/popup")}; },
      testing_support::kPatience));
  skin_testing::PumpFor(std::chrono::milliseconds(300));
  EXPECT_EQ(WebWindowEnvironment::OpenedAddresses(), std::vector<std::string>{site_.Url("/popup")});
  EXPECT_EQ(debug.count("web browser: a new window the page asked for without a click or key is not opened"), 1u);
  EXPECT_EQ(site_.Hits("/popup") + site_.Hits("/on-load"), 0);  // shown outside the launcher, not loaded by its browser
}

}  // namespace
