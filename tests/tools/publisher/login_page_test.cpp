// The publisher's login page in headless Chromium: its demo login (used by the demo command when
// nobody types) and the rule that a page reports one login only.
#include <json/json.h>

#include <future>

#include "platform/browser/key_names.h"
#include "platform/browser/page.h"
#include "tests/support/browser_test_support.h"
#include "tools/publisher/publisher.h"

namespace {

using namespace platform::browser;
using namespace std::chrono_literals;

class BridgeCalls : public PageEvents {
 public:
  void OnExternalCall(const ExternalCall& call) override {
    calls.add(call.name + (call.args.empty() ? "" : " " + call.args.front()));
  }
  void OnDocumentComplete(const std::string&) override { calls.add("document"); }
  std::vector<std::string> Logins() const { return LoginsIn(calls.values()); }
  static std::vector<std::string> LoginsIn(const std::vector<std::string>& lines) {
    std::vector<std::string> logins;
    for (const auto& line : lines)
      if (line.rfind("login_success ", 0) == 0) logins.push_back(line.substr(14));
    return logins;
  }
  testing_support::WaitableLog<std::string> calls;
};

class LoginPageTest : public ::testing::Test {
 protected:
  void Open(int demoLoginSeconds) {
    server_ = std::make_unique<publisher::LocalPublisher>(
        publisher::PublisherConfig{.gameExecutable = QELD_BINARY_DIR "/tools/game/qeld-game",
                                   .workDir = scratch_ / "work",
                                   .demoLoginSeconds = demoLoginSeconds});
    server_->Start();
    std::string error;
    auto browser = Browser::Shared(&error);
    ASSERT_TRUE(browser) << error;
    page_ = Page::Create(browser,
                         {.width = 540,
                          .height = 558,
                          .externalNames = {"init_client", "login_success"},
                          .post = {},
                          .openNewWindow = {}},
                         &events_, error);
    ASSERT_TRUE(page_) << error;
    page_->Navigate(server_->baseUrl() + "/web-sdk/#?uid=device-1&screen=2560*1440");
    ASSERT_TRUE(events_.calls.waitUntil(
        [](const auto& all) { return std::find(all.begin(), all.end(), "document") != all.end(); }));
  }
  std::string Eval(const std::string& expression) {
    std::promise<Answer> answer;
    page_->Evaluate(expression, [&](const Answer& a) { answer.set_value(a); });
    Answer a = answer.get_future().get();
    EXPECT_TRUE(a.ok()) << expression << ": " << a.error.value_or("");
    return a.result.asString();
  }
  static Json::Value Parse(const std::string& text) {
    Json::Value json;
    EXPECT_TRUE(Json::Reader().parse(text, json)) << text;
    return json;
  }
  bool WaitForLogins(std::size_t count) {
    return events_.calls.waitUntil([&](const auto& all) { return BridgeCalls::LoginsIn(all).size() >= count; });
  }

  testing_support::ScratchDir scratch_;
  std::unique_ptr<publisher::LocalPublisher> server_;
  BridgeCalls events_;
  std::unique_ptr<Page> page_;  // last: no event arrives once it is gone
};

TEST_F(LoginPageTest, DemoLoginFillsInANameAndLogsInByItself) {
  Open(1);
  ASSERT_TRUE(WaitForLogins(1));
  Json::Value login = Parse(events_.Logins().front());
  EXPECT_EQ(login["name"].asString(), "demo-player");
  EXPECT_TRUE(login["uuid"].isIntegral());
  EXPECT_FALSE(login["login_token"].asString().empty());
  EXPECT_EQ(Eval("document.getElementById('name').value"), "demo-player");
}

// The player logs in before the demo timer runs out: the name typed is the one reported, and the
// timer does not report a second login (which would start a second game).
TEST_F(LoginPageTest, APlayerLoginComesFirstAndIsTheOnlyOne) {
  Open(2);
  Eval("document.getElementById('name').focus(), ''");
  page_->InsertText("Aldric");
  KeyName enter = KeyNameOf(0x0D);
  page_->Key({KeyInput::Type::KeyDown, enter.key, enter.code, "\r", 0x0D});
  page_->Key({KeyInput::Type::KeyUp, enter.key, enter.code, "", 0x0D});
  ASSERT_TRUE(WaitForLogins(1));
  EXPECT_EQ(Parse(events_.Logins().front())["name"].asString(), "Aldric");
  // Past the demo timer, and a click on the button as well: still one login.
  Eval("document.getElementById('login').click(), ''");
  std::this_thread::sleep_for(2500ms);
  EXPECT_EQ(events_.Logins().size(), 1u);
}

}  // namespace
