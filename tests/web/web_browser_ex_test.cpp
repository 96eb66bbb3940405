// The script bridge: name lookup, command dispatch and the init_client answers, from real pages
// in headless Chromium hosted by the login and pay windows.
#include "web/web_browser_ex.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/kernel/debug_output.h"
#include "tests/web/web_window_testing.h"
#include "web/login_window.h"
#include "web/pay_window.h"

namespace {

using web_testing::kDevice;
using web_testing::PageSite;
using web_testing::WebWindowEnvironment;

const std::string kConfiguration =
    R"({"app_id": "MAL7379999","game_id": "1000016","app_key": "5e0c7a14b2f93d68e71a0c47b5d2f8e3",)"
    R"("facebook_app_id": "517203846192047","facebook_client_token": "a7c2e94f1b086d3ea5f7c1e08b4d29f6",)"
    R"("af_id": "Tq8LzRw2YpHs5VnKc7XbE"})";

std::string DeviceText(const std::string& device) {
  return R"({"system_name":"windows","screen":"2560x1440","mac":")" + device +
         R"(","package_version":"20221102","package_name":"com.hobra.qeld.vtkr","uid":")" + device + R"("})";
}

// A page whose game_sdk records the two answers of init_client in the order they come and
// reports them once both are there.
const std::string kInitClientPage =
    "<script>var got = [];"
    "window.game_sdk = {"
    "  init_client_return: function (t) { got.push('client:' + t); },"
    "  init_device_return: function (t) { got.push('device:' + t); }"
    "};"
    "window.addEventListener('load', function () {"
    "  window.external.init_client();"
    "  setTimeout(function poll() { if (got.length < 2) return setTimeout(poll, 20);"
    "    report(got.join('\\n')); }, 0);"
    "});</script>";

// Hosts a page in a login window (device identity kDevice) or a pay window (none).
class BridgeHost : public ::testing::Test {
 protected:
  void TearDown() override {
    for (HWND hwnd : {login_ ? login_->GetHWND() : nullptr, pay_ ? pay_->GetHWND() : nullptr})
      if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
    skin_testing::PumpFor(std::chrono::milliseconds(50));
  }

  void OpenLogin(const std::string& page) {
    site_.Add("/login/", page);
    login_ = std::make_unique<LoginWindow>(site_.Url("/login/"), kDevice);
    ASSERT_NE(login_->Create(nullptr, L"QeldGameLauncherVantu", WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, 0),
              nullptr);
  }
  void OpenPay(const std::string& page) {
    site_.Add("/pay/", page);
    pay_ = std::make_unique<PayWindow>();
    pay_->mLoadUrl = site_.Url("/pay/");
    ASSERT_NE(
        pay_->Create(nullptr, L"pay", WS_POPUPWINDOW | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_DLGFRAME,
                     WS_EX_WINDOWEDGE),
        nullptr);
  }

  PageSite site_;
  std::unique_ptr<LoginWindow> login_;
  std::unique_ptr<PayWindow> pay_;
};

TEST(BridgeNames, OnlyTheFourExactNamesAreCommands) {
  CWebBrowserExUI control;
  struct Case {
    const wchar_t* name;
    HRESULT answer;
    DISPID id;
  };
  const Case cases[] = {
      {L"login_success", S_OK, 200},
      {L"close_window", S_OK, 201},
      {L"init_client", S_OK, 202},
      {L"open_url", S_OK, 203},
      {L"Login_Success", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
      {L"LOGIN_SUCCESS", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
      {L"open_URL", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
      {L"init_client ", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
      {L"close", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
      {L"", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
  };
  for (const Case& c : cases) {
    std::wstring name = c.name;
    std::wstring second = L"close_window";
    LPOLESTR names[] = {name.data(), second.data()};  // only the first name counts
    DISPID ids[2] = {12345, 12345};
    EXPECT_EQ(control.GetIDsOfNames(IID_NULL, names, 2, LOCALE_SYSTEM_DEFAULT, ids), c.answer)
        << platform::ToUtf8(c.name);
    EXPECT_EQ(ids[0], c.id) << platform::ToUtf8(c.name);
    EXPECT_EQ(ids[1], 12345) << platform::ToUtf8(c.name);
  }
}

TEST(BridgeDispatch, CommandIdsRunCommandsAndOtherIdsAreBrowserEvents) {
  CWebBrowserExUI control;
  int closes = 0;
  std::vector<std::string> logins;
  control.mCloseCallback = [&] { ++closes; };
  control.mLoginCallback = [&](std::string text) { logins.push_back(text); };
  platform::DebugCapture debug;

  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXPECT_EQ(control.Invoke(201, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
            S_OK);
  EXPECT_EQ(closes, 1);

  VARIANT argument;
  VariantInit(&argument);
  argument.vt = VT_BSTR;
  argument.bstrVal = SysAllocString(L"{\"uuid\":1} 登录");
  DISPPARAMS one{&argument, nullptr, 1, 0};
  EXPECT_EQ(control.Invoke(200, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &one, nullptr, nullptr, nullptr),
            S_OK);
  VariantClear(&argument);
  ASSERT_EQ(logins, std::vector<std::string>{"{\"uuid\":1} 登录"});
  // A page may call without its argument: the text is then empty, nothing is read past the list.
  EXPECT_EQ(control.Invoke(200, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
            S_OK);
  EXPECT_EQ(logins.size(), 2u);
  EXPECT_EQ(logins.back(), "");

  // Ids outside 200..203 go to the event receiver: a status text change is answered S_OK, an id
  // it does not know DISP_E_MEMBERNOTFOUND, and neither runs a command.
  VARIANT status;
  VariantInit(&status);
  status.vt = VT_BSTR;
  status.bstrVal = SysAllocString(L"loading");
  DISPPARAMS statusParams{&status, nullptr, 1, 0};
  EXPECT_EQ(
      control.Invoke(102, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &statusParams, nullptr, nullptr, nullptr),
      S_OK);
  VariantClear(&status);
  for (DISPID id : {199, 204, 251})
    EXPECT_EQ(control.Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND)
        << id;
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(logins.size(), 2u);
  EXPECT_EQ(debug.lines(), (std::vector<std::string>{"AppClose. ", "AppLogin. {\"uuid\":1} 登录", "AppLogin. "}));
}

TEST(BridgeControl, KnowsItsOwnKindsAndHandsItselfOutAsExternal) {
  CWebBrowserExUI control;
  EXPECT_EQ(control.GetClass(), L"WebBrowserExUI");
  EXPECT_EQ(control.GetInterface(L"WebBrowserEx"), &control);
  EXPECT_EQ(control.GetInterface(L"webbrowserEX"), &control);
  EXPECT_NE(control.GetInterface(L"ActiveX"), nullptr);
  EXPECT_NE(control.GetInterface(L"Control"), nullptr);
  EXPECT_EQ(control.GetInterface(L"Button"), nullptr);
  IDispatch* external = nullptr;
  ASSERT_EQ(control.GetExternal(&external), S_OK);
  EXPECT_EQ(external, static_cast<IDispatch*>(&control));
  external->Release();
}

TEST_F(BridgeHost, PageSeesExactlyTheFourCommands) {
  OpenLogin(
      "<script>window.addEventListener('load', function () {"
      "  var names = ['login_success', 'close_window', 'init_client', 'open_url',"
      "               'Login_Success', 'INIT_CLIENT', 'Open_Url', 'closeWindow'];"
      "  var seen = names.map(function (n) { return n + '=' + typeof window.external[n]; });"
      "  try { window.external.Login_Success('x'); seen.push('called'); }"
      "  catch (e) { seen.push(e.name); }"
      "  report(seen.join(' '));"
      "});</script>");
  platform::DebugCapture debug;
  ASSERT_TRUE(site_.PumpUntilReports(1));
  EXPECT_EQ(site_.Reports()[0],
            "login_success=function close_window=function init_client=function open_url=function "
            "Login_Success=undefined INIT_CLIENT=undefined Open_Url=undefined closeWindow=undefined TypeError");
  EXPECT_FALSE(debug.contains("AppLogin. x"));
}

TEST_F(BridgeHost, InitClientAnswersConfigurationThenDeviceWithTheDesktopSize) {
  OpenLogin(kInitClientPage);
  platform::DebugCapture debug;
  ASSERT_TRUE(site_.PumpUntilReports(1));
  EXPECT_EQ(site_.Reports()[0], "client:" + kConfiguration + "\ndevice:" + DeviceText(kDevice));
  EXPECT_EQ(debug.count("init_client. "), 1u);
}

TEST_F(BridgeHost, InitClientInThePayWindowGivesEmptyMacAndUid) {
  OpenPay(kInitClientPage);
  ASSERT_TRUE(site_.PumpUntilReports(1));
  EXPECT_EQ(site_.Reports()[0], "client:" + kConfiguration + "\ndevice:" + DeviceText(""));
}

// Pages whose game_sdk is missing, not an object, or lacks one answer function: the calls that
// can be made are made, the others are skipped, and the bridge goes on working.
TEST_F(BridgeHost, InitClientSkipsWhatThePageDoesNotOffer) {
  struct Case {
    const char* sdk;
    const char* expected;
  };
  const Case cases[] = {
      {"", "after|"},
      {"window.game_sdk = 5;", "after|"},
      {"window.game_sdk = {init_device_return: function (t) { got.push('device'); }};", "after|device"},
      {"window.game_sdk = {init_client_return: function (t) { got.push('client'); }};", "after|client"},
      {"window.game_sdk = {init_client_return: 7, init_device_return: function (t) { got.push('device'); }};",
       "after|device"},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sdk);
    const std::string path = "/pay" + std::to_string(++round) + "/";
    site_.Add(path, std::string("<script>var got = [];") + c.sdk +
                        "window.addEventListener('load', function () {"
                        "  window.external.init_client();"
                        "  window.external.login_success('after');"  // answered after init_client
                        "  setTimeout(function () { report('after|' + got.join(',')); }, 300);"
                        "});</script>");
    PayWindow pay;
    pay.mLoadUrl = site_.Url(path);
    platform::DebugCapture debug;
    ASSERT_NE(pay.Create(nullptr, L"pay", WS_POPUPWINDOW | WS_VISIBLE, WS_EX_WINDOWEDGE), nullptr);
    ASSERT_TRUE(site_.PumpUntilReports(static_cast<std::size_t>(round)));
    EXPECT_EQ(site_.Reports().back(), c.expected);
    EXPECT_EQ(debug.count("init_client. "), 1u);
    EXPECT_EQ(debug.count("AppLogin. after"), 1u);
    DestroyWindow(pay.GetHWND());
  }
}

// The page's calls are taken only from the top frame of the page the window opened: a frame of
// that page (of its own origin or another) and a page of another origin the window went on to
// have the same functions, and their calls are dropped with a line that names the call and where
// it came from but never its argument. The login page's own calls go on working beside them.
TEST_F(BridgeHost, CallsFromFramesAndFromOtherOriginsAreDropped) {
  PageSite other;  // another port: another origin
  const std::string loginOrigin = site_.Url("");
  const std::string otherOrigin = other.Url("");
  // Reports whether the bridge is there, then makes the call.
  const auto caller = [](const std::string& call) {
    return "<script>report(typeof window.external.login_success).then(function () {" + call + "});</script>";
  };
  struct Case {
    const char* what;
    PageSite* callerSite;
    std::string loginPage;
    std::string call;
    std::string dropped;
    bool honestCall;  // the login page calls login_success('honest') after the caller's call
  };
  const std::string waitForFrame =
      "<script>window.addEventListener('message', function () { window.external.login_success('honest'); });"
      "</script>";
  const std::string frameSignals = "parent.postMessage('called', '*');";
  const std::vector<Case> cases = {
      {"a frame of the login page's origin", &site_, waitForFrame + "<iframe src='/caller/'></iframe>",
       "window.external.login_success('{\"login_token\":\"secret-1\"}');" + frameSignals,
       "window.external.login_success dropped: called from a frame of " + loginOrigin + ", not the top of " +
           loginOrigin,
       true},
      {"a frame of another origin", &other, waitForFrame + "<iframe src='" + other.Url("/caller/") + "'></iframe>",
       "window.external.init_client(); window.external.login_success('secret-2');" + frameSignals,
       "window.external.login_success dropped: called from a frame of " + otherOrigin + ", not the top of " +
           loginOrigin,
       true},
      {"a page of another origin the login page went on to", &other,
       "<script>location.href = " + web_testing::JsString(other.Url("/caller/")) + ";</script>",
       "window.external.open_url(" + web_testing::JsString(other.Url("/secret-3")) + ");",
       "window.external.open_url dropped: called from " + otherOrigin + ", not the top of " + loginOrigin, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WebWindowEnvironment::ForgetOpenedAddresses();
    const std::size_t reportsBefore = c.callerSite->Reports().size();
    c.callerSite->Add("/caller/", caller(c.call));
    platform::DebugCapture debug;
    OpenLogin(c.loginPage);
    std::vector<std::string> logins;
    login_->mLoginCallback = [&](std::string text) { logins.push_back(std::move(text)); };
    ASSERT_TRUE(skin_testing::PumpUntil([&] { return debug.contains(c.dropped) && (!c.honestCall || !logins.empty()); },
                                        testing_support::kPatience))
        << c.dropped;
    // The caller had the bridge: only the check kept its call out.
    ASSERT_GT(c.callerSite->Reports().size(), reportsBefore);
    EXPECT_EQ(c.callerSite->Reports()[reportsBefore], "function");
    EXPECT_EQ(logins, c.honestCall ? std::vector<std::string>{"honest"} : std::vector<std::string>{});
    EXPECT_FALSE(debug.contains("init_client. "));
    EXPECT_EQ(debug.count("open_url. url: " + other.Url("/secret-3")), 0u);
    for (const std::string& line : debug.lines()) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    EXPECT_TRUE(IsWindow(login_->GetHWND()));  // open_url would have closed it
    EXPECT_TRUE(WebWindowEnvironment::OpenedAddresses().empty());
    DestroyWindow(login_->GetHWND());
    skin_testing::PumpFor(std::chrono::milliseconds(50));
    login_.reset();
  }
}

// The pay window takes calls from the origin of the address it opened, and from no frame in it.
TEST_F(BridgeHost, ThePayWindowTakesCallsFromItsOwnPageOnly) {
  PageSite other;
  other.Add("/frame/", "<script>window.external.close_window(); parent.postMessage('called', '*');</script>");
  platform::DebugCapture debug;
  OpenPay(
      "<script>window.addEventListener('message', function () { report('framed'); });</script>"
      "<iframe src='" +
      other.Url("/frame/") + "'></iframe>");
  ASSERT_TRUE(site_.PumpUntilReports(1));
  ASSERT_TRUE(skin_testing::PumpUntil(
      [&] {
        return debug.contains("window.external.close_window dropped: called from a frame of " + other.Url("") +
                              ", not the top of " + site_.Url(""));
      },
      testing_support::kPatience));
  EXPECT_FALSE(debug.contains("AppClose. "));
  EXPECT_TRUE(IsWindow(pay_->GetHWND()));
}

// The origin a call is judged by is the document's, which its script cannot change: a page that
// rewrites its address (history.pushState) is still the login page, and cannot take another
// origin's address at all.
TEST_F(BridgeHost, APageThatRewritesItsAddressKeepsItsOrigin) {
  PageSite other;
  OpenLogin(
      "<script>window.addEventListener('load', function () {"
      "  var refused = 'none';"
      "  try { history.pushState(null, '', " +
      web_testing::JsString(other.Url("/x")) +
      "); }"
      "  catch (e) { refused = e.name; }"
      "  history.pushState(null, '', '/elsewhere/?page=2');"
      "  window.external.login_success('after-push');"
      "  report(refused + ' ' + location.pathname);"
      "});</script>");
  std::vector<std::string> logins;
  login_->mLoginCallback = [&](std::string text) { logins.push_back(std::move(text)); };
  platform::DebugCapture debug;
  ASSERT_TRUE(site_.PumpUntilReports(1));
  EXPECT_EQ(site_.Reports()[0], "SecurityError /elsewhere/");
  ASSERT_TRUE(skin_testing::PumpUntil([&] { return !logins.empty(); }, testing_support::kPatience));
  EXPECT_EQ(logins, std::vector<std::string>{"after-push"});
  EXPECT_EQ(debug.count("AppLogin. after-push"), 1u);
}

}  // namespace
