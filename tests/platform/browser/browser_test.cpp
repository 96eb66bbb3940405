/*
 * Tests how a Chromium browser process is found, started, ended and replaced, and how a
 * BrowserKeeper shares one browser among its users. Paths and flags are checked against the
 * environment (QELD_CHROMIUM, HOME, XDG_CACHE_HOME) and the effective user. The launch tests start
 * a real browser on a scratch profile, inspect its process group, and expect that dropping the
 * last reference ends every process in it and leaves the profile ready for the next start. The
 * Browser::Shared and BrowserKeeper tests cover the grace period before an unused browser ends,
 * the single replacement after an unexpected death, and the refusal to block on the connection's
 * reader thread. Most checks poll with eventually, because processes and renderers come and go
 * asynchronously.
 */
#include "platform/browser/browser.h"

#include <signal.h>

#include <algorithm>
#include <future>

#include "platform/browser/browser_keeper.h"
#include "platform/browser/page.h"
#include "platform/kernel/debug_output.h"
#include "tests/support/browser_test_support.h"
#include "tests/support/process_tree.h"

namespace {

using namespace platform::browser;
using namespace browser_test;
using testing_support::ProcessesInGroup;
using testing_support::ProcessesMentioning;
using testing_support::ReadProcessFile;
using testing_support::ScopedEnv;
using testing_support::ScratchDir;

// With QELD_CHROMIUM set, its value is the binary; unset, the installed headless shell is used.
// The profile is <cache>/qeld-launcher/browser, where cache is XDG_CACHE_HOME only if that is
// absolute and HOME/.cache otherwise. For example, XDG_CACHE_HOME=relative/cache with
// HOME=/home/player gives /home/player/.cache/qeld-launcher/browser.
TEST(BrowserPaths, BinaryAndProfileFollowTheEnvironment) {
  {
    ScopedEnv chromium("QELD_CHROMIUM", "/opt/other/chromium-headless-shell");
    EXPECT_EQ(ChromiumPath(), "/opt/other/chromium-headless-shell");
  }
  {
    // std::nullopt unsets the variable for this scope only, so the default path must come back.
    ScopedEnv chromium("QELD_CHROMIUM", std::nullopt);
    EXPECT_EQ(ChromiumPath(), "/usr/lib/chromium/chromium-headless-shell");  // installed here
  }
  // HOME is fixed for every case, so the fallback profile path is known in advance.
  ScopedEnv home("HOME", "/home/player");
  struct Case {
    std::optional<std::string> cache;
    std::string profile;
  } cases[] = {
      {"/var/cache/player", "/var/cache/player/qeld-launcher/browser"},
      {"relative/cache", "/home/player/.cache/qeld-launcher/browser"},  // not absolute: ignored
      {std::nullopt, "/home/player/.cache/qeld-launcher/browser"},
  };
  for (const auto& c : cases) {
    // The variable is set or unset for one iteration only; the streamed text names the failing
    // case.
    ScopedEnv cache("XDG_CACHE_HOME", c.cache);
    EXPECT_EQ(BrowserProfileFolder(), c.profile) << c.cache.value_or("(unset)");
  }
}

// Both binaries get the DevTools pipe and the given profile. Only the headless shell gets
// --block-new-web-contents, and only the full binary gets --headless=new and --no-startup-window.
TEST(BrowserPaths, FlagsFitTheBinary) {
  auto shell = ChromiumArguments("/usr/lib/chromium/chromium-headless-shell", "/p");
  auto full = ChromiumArguments("/usr/lib/chromium/chromium", "/p");
  auto has = [](const std::vector<std::string>& args, const std::string& flag) {
    return std::find(args.begin(), args.end(), flag) != args.end();
  };
  for (const auto* args : {&shell, &full}) {
    EXPECT_TRUE(has(*args, "--remote-debugging-pipe"));
    EXPECT_TRUE(has(*args, "--user-data-dir=/p"));
    // --no-sandbox must appear exactly when running as root (effective uid 0), so the test holds
    // both as root and not.
    EXPECT_EQ(has(*args, "--no-sandbox"), geteuid() == 0);
  }
  EXPECT_TRUE(has(shell, "--block-new-web-contents"));  // unknown to full Chromium
  EXPECT_FALSE(has(full, "--block-new-web-contents"));
  EXPECT_TRUE(has(full, "--headless=new"));
  EXPECT_TRUE(has(full, "--no-startup-window"));
}

// Our pages need neither a GPU process nor the zygote that would start one.
TEST(Browser, ShowsAPageWithoutAGpuProcess) {
  ScratchDir scratch;
  std::string error;
  auto browser = Browser::Launch(ChromiumPath(), scratch.path() / "profile", error);
  ASSERT_TRUE(browser) << error;
  // Creating a page is what starts a renderer; the GPU checks below only mean something once one
  // exists.
  auto page = Page::Create(browser, {}, nullptr, error);
  ASSERT_TRUE(page) << error;
  // Joins the command lines of every process in the browser's group. The cmdline file separates
  // arguments with NUL bytes, which are turned into spaces so flags can be searched as substrings.
  auto commandLines = [&] {
    std::string all;
    for (pid_t pid : ProcessesInGroup(browser->pid())) all += ReadProcessFile(pid, "cmdline") + '\n';
    std::replace(all.begin(), all.end(), '\0', ' ');
    return all;
  };
  // The page's renderer may still be on its way.
  ASSERT_TRUE(eventually([&] { return commandLines().find("--type=renderer") != std::string::npos; }));
  // Read again after the renderer appeared, so the absence checks see at least that state of the
  // group.
  const std::string all = commandLines();
  EXPECT_EQ(all.find("--type=gpu-process"), std::string::npos) << all;
  EXPECT_EQ(all.find("--no-zygote-sandbox"), std::string::npos) << all;  // the unsandboxed zygote
}

TEST(Browser, EndsWithItsWholeProcessGroupAndKeepsItsProfile) {
  ScratchDir scratch;
  const auto profile = scratch.path() / "profile";
  std::string error;
  auto browser = Browser::Launch(ChromiumPath(), profile, error);
  ASSERT_TRUE(browser) << error;
  // The browser's pid serves as its process group id, and it is kept because browser is reset
  // below. More than one process in the group shows that helpers started with it.
  pid_t group = browser->pid();
  EXPECT_GT(ProcessesInGroup(group).size(), 1u);
  {
    // The page is closed at the end of this block, so the browser's end below comes only from
    // dropping the browser itself.
    auto page = Page::Create(browser, {}, nullptr, error);  // starts renderers
    ASSERT_TRUE(page) << error;
  }
  // Dropping the only reference ends the browser; the check after it expects the whole group to
  // go, not just the main process.
  browser.reset();
  // Killed helpers take a moment to go.
  EXPECT_TRUE(eventually([&] { return ProcessesInGroup(group).empty(); }));
  // No process anywhere still names the profile in its arguments, including one that may have left
  // the group.
  EXPECT_EQ(ProcessesMentioning(profile.string()).size(), 0u);
  // Both the profile's Default folder and browser.log, which sits beside the profile in the
  // scratch folder, survive the end.
  EXPECT_TRUE(std::filesystem::exists(profile / "Default"));
  EXPECT_TRUE(std::filesystem::exists(scratch.path() / "browser.log"));

  // The profile is free again for the next start.
  browser = Browser::Launch(ChromiumPath(), profile, error);
  ASSERT_TRUE(browser) << error;
  // A real round trip shows that a second browser on the same profile starts and answers.
  EXPECT_TRUE(browser->connection().Call("Browser.getVersion").ok());
}

// Evaluates in a page and waits for the value.
Json::Value Eval(Page& page, const std::string& expression) {
  std::promise<Answer> answer;
  page.Evaluate(expression, [&](const Answer& a) { answer.set_value(a); });
  return answer.get_future().get().result;
}

// Two launches share one profile. The first sets a cookie with max-age, which makes it persistent;
// the second only reads it. Both expect 'player=p1', so the second pass succeeds only if the new
// process read the cookie back from the profile.
TEST(Browser, CookiesOutliveTheBrowserInItsProfile) {
  ScratchDir scratch;
  PageServer server;
  server.Add("/", "<html><body>cookies</body></html>");
  std::string error;
  for (const char* expression : {"document.cookie = 'player=p1; max-age=3600'; document.cookie", "document.cookie"}) {
    auto browser = Browser::Launch(ChromiumPath(), scratch.path() / "profile", error);
    ASSERT_TRUE(browser) << error;
    auto page = Page::Create(browser, {}, nullptr, error);
    ASSERT_TRUE(page) << error;
    page->Navigate(server.Url("/"));
    // Waiting for both the address and readyState ensures the cookie is set in, and read from, the
    // served document rather than whatever document came before.
    const std::string loaded = "location.href == '" + server.Url("/") + "' && document.readyState == 'complete'";
    ASSERT_TRUE(eventually([&] { return Eval(*page, loaded).asBool(); }));
    EXPECT_EQ(Eval(*page, expression).asString(), "player=p1") << expression;
  }
}

TEST(Browser, AHungBrowserIsKilledWithItsHelpers) {
  ScratchDir scratch;
  std::string error;
  auto browser = Browser::Launch(ChromiumPath(), scratch.path() / "profile", error);
  ASSERT_TRUE(browser) << error;
  pid_t group = browser->pid();
  kill(group, SIGSTOP);  // it can no longer notice that its channel has closed
  // reset has to end a process that cannot respond, and the check below expects its helpers gone
  // as well.
  browser.reset();
  EXPECT_TRUE(eventually([&] { return ProcessesInGroup(group).empty(); }));
}

TEST(Browser, MissingBinaryIsReportedNotStarted) {
  auto keeper = BrowserKeeper::Create({});  // the binary is looked up at each start
  ScopedEnv chromium("QELD_CHROMIUM", "/nonexistent/chromium-headless-shell");
  std::string error;
  // Acquire returns null and fills error instead of starting anything. The message names the path
  // QELD_CHROMIUM held at Acquire, which was set after the keeper was created.
  EXPECT_EQ(keeper->Acquire(&error), nullptr);
  EXPECT_EQ(error, "browser not found: /nonexistent/chromium-headless-shell");
}

// A browser whose helpers still report while it ends: what they sent is handled (each new window
// is answered through the connection) before the connection goes.
TEST(Browser, EventsArrivingWhileItEndsAreHandledBeforeTheConnectionGoes) {
  ScratchDir scratch;
  // Makes the QELD_FAKE_BROWSER binary leave a helper behind once its command channel closes; the
  // helper floods new-window events, each of which the host answers with a command.
  ScopedEnv flood("FAKE_BROWSER_EVENTS_AT_END", "1");
  std::string error;
  auto browser = Browser::Launch(QELD_FAKE_BROWSER, scratch.path() / "profile", error);
  ASSERT_TRUE(browser) << error;
  const pid_t group = browser->pid();
  // reset has to handle what is already queued and still end the whole group, helper included,
  // before it returns: the count is checked at once, without eventually.
  browser.reset();
  EXPECT_EQ(ProcessesInGroup(group).size(), 0u);
}

// Counts pictures and, on the reader thread, tries to wait for an answer there.
class WaitingOnReader : public PageEvents {
 public:
  explicit WaitingOnReader(std::shared_ptr<Browser> browser) : browser_(std::move(browser)) {}
  // Runs on the connection's reader thread. A blocking Call there must come back with an error,
  // not wait for an answer that only this same thread could read. Only the first picture makes the
  // call.
  void OnNewPicture() override {
    if (answered_) return;
    Answer answer = browser_->connection().Call("Browser.getVersion");
    // An empty string means the call came back without an error.
    refusal_ = answer.error.value_or("");
    answered_ = true;
  }
  // Atomic because the test thread polls it while the reader thread sets it. refusal_ is written
  // before answered_ becomes true, so it is read only after that.
  std::atomic<bool> answered_ = false;
  std::string refusal_;

 private:
  // Holds the browser so its connection stays usable inside the callback.
  std::shared_ptr<Browser> browser_;
};

TEST(Browser, WaitingOnTheReaderThreadIsRefusedInsteadOfHanging) {
  std::string error;
  auto browser = Browser::Shared(&error);
  ASSERT_TRUE(browser) << error;
  WaitingOnReader events(browser);
  auto page = Page::Create(browser, {}, &events, error);
  ASSERT_TRUE(page) << error;
  // A red data: page gets drawn, which raises OnNewPicture on the reader thread.
  page->Navigate("data:text/html,<body style='background:red'>");
  ASSERT_TRUE(eventually([&] { return events.answered_.load(); }));
  EXPECT_EQ(events.refusal_, "cannot wait for an answer on the reader thread");
  EXPECT_TRUE(browser->connection().Call("Browser.getVersion").ok());  // the reader is still serving
}

TEST(Browser, ADeadBrowserFailsItsCallsAndTheNextUseStartsAnother) {
  std::string error;
  auto first = Browser::Shared(&error);
  ASSERT_TRUE(first) << error;
  auto page = Page::Create(first, {}, nullptr, error);
  ASSERT_TRUE(page) << error;

  kill(first->pid(), SIGKILL);
  // alive() turns false only once the death has been noticed, which happens asynchronously.
  ASSERT_TRUE(eventually([&] { return !first->alive(); }));
  // Calls on the dead connection fail at once with 'browser closed' instead of hanging.
  Answer answer = first->connection().Call("Browser.getVersion");
  EXPECT_EQ(answer.error.value_or(""), "browser closed");
  std::promise<ScriptCall> call;
  // A call into the page after its browser died still calls back, reporting NoDocument.
  page->CallGlobalMethod(0, "game_sdk", "init_client_return", {"x"}, [&](ScriptCall r) { call.set_value(r); });
  EXPECT_EQ(call.get_future().get(), ScriptCall::NoDocument);
  page.reset();  // closing a page of a dead browser is harmless

  // Shared notices the dead browser and starts another one. EXPECT_NE compares the shared_ptrs, so
  // a new object is required.
  auto second = Browser::Shared(&error);
  ASSERT_TRUE(second) << error;
  EXPECT_NE(second, first);
  EXPECT_TRUE(second->connection().Call("Browser.getVersion").ok());
}

// A keeper of its own: a private profile, a short grace period.
std::shared_ptr<BrowserKeeper> TestKeeper(const std::filesystem::path& profile,
                                          std::chrono::milliseconds grace = std::chrono::milliseconds(300)) {
  // The grace argument goes in as the third field; the last field, 60 seconds, is the same in
  // every test here.
  return BrowserKeeper::Create({ChromiumPath(), profile, grace, std::chrono::seconds(60)});
}

// kill with signal 0 only checks that the process exists. It still succeeds on a zombie, so ESRCH
// shows the process has also been waited for.
bool Ended(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }  // gone and reaped

TEST(BrowserKeeper, RunsABrowserOnlyWhileItIsUsedAndStartsTheNextOnTheSameProfile) {
  ScratchDir scratch;
  PageServer server;
  server.Add("/", "<html><body>cookies</body></html>");
  auto keeper = TestKeeper(scratch.path() / "profile");
  std::string error;
  auto first = keeper->Acquire(&error);
  ASSERT_TRUE(first) << error;
  auto second = keeper->Acquire(&error);
  ASSERT_TRUE(second) << error;
  EXPECT_EQ(second->pid(), first->pid());  // one browser for all its users
  const pid_t group = first->pid();
  {
    auto page = Page::Create(first, {}, nullptr, error);
    ASSERT_TRUE(page) << error;
    page->Navigate(server.Url("/"));
    ASSERT_TRUE(eventually([&] { return Eval(*page, "document.readyState == 'complete'").asBool(); }));
    Eval(*page, "document.cookie = 'player=p1; max-age=3600'");
  }
  first.reset();
  std::this_thread::sleep_for(std::chrono::milliseconds(900));  // three grace periods
  // While any user holds it, Running returns that very browser object.
  EXPECT_EQ(keeper->Running(), second);                         // still used
  second.reset();
  // Once the last user goes and the grace period passes, the whole group ends and is reaped.
  EXPECT_TRUE(eventually([&] { return ProcessesInGroup(group).empty() && Ended(group); }));
  EXPECT_EQ(keeper->Running(), nullptr);

  auto next = keeper->Acquire(&error);
  ASSERT_TRUE(next) << error;
  // A new process, yet the cookie set in the first one is still there.
  EXPECT_NE(next->pid(), group);
  auto page = Page::Create(next, {}, nullptr, error);
  ASSERT_TRUE(page) << error;
  page->Navigate(server.Url("/"));
  ASSERT_TRUE(eventually([&] { return Eval(*page, "document.readyState == 'complete'").asBool(); }));
  EXPECT_EQ(Eval(*page, "document.cookie").asString(), "player=p1");
}

// Releasing and acquiring again within the 1 s grace period reuses the same process. At 1.5 s,
// past the grace period, it must still run because again holds it, so the timer started by the
// first release must not end it.
TEST(BrowserKeeper, AUserWhoComesWithinTheGracePeriodKeepsTheBrowser) {
  ScratchDir scratch;
  auto keeper = TestKeeper(scratch.path() / "profile", std::chrono::seconds(1));
  std::string error;
  auto first = keeper->Acquire(&error);
  ASSERT_TRUE(first) << error;
  const pid_t pid = first->pid();
  first.reset();
  auto again = keeper->Acquire(&error);
  ASSERT_TRUE(again) << error;
  EXPECT_EQ(again->pid(), pid);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_TRUE(again->alive());
  EXPECT_TRUE(again->connection().Call("Browser.getVersion").ok());
}

// Counts the end listener's calls.
struct EndCount {
  std::atomic<int> ends = 0;
  void Listen(Browser& browser) {
    // The count is atomic because the test thread reads it while the listener may run on another
    // thread.
    browser.AddEndListener([this] { ++ends; });
  }
};

TEST(BrowserKeeper, AnUnexpectedEndIsReportedAndReplacedOnceWithinTheRestartWindow) {
  ScratchDir scratch;
  // Captures debug output lines, so the wording reported for each death can be checked.
  platform::DebugCapture debug;
  auto keeper = TestKeeper(scratch.path() / "profile");
  std::string error;
  auto first = keeper->Acquire(&error);
  ASSERT_TRUE(first) << error;
  EndCount firstEnd;
  firstEnd.Listen(*first);
  kill(first->pid(), SIGKILL);
  // The end listener fires exactly once for an unexpected death.
  ASSERT_TRUE(eventually([&] { return firstEnd.ends == 1; }));
  EXPECT_TRUE(Ended(first->pid()));  // reaped, not left a zombie
  // The first death says its pages start again; the second, below, says they show an error
  // instead.
  EXPECT_EQ(debug.lines(), std::vector<std::string>{"web browser: the browser process ended unexpectedly (killed by "
                                                    "signal 9); its pages start again in a new one"});

  // Replacement, asked after the first unexpected death, starts a new process.
  auto second = first->Replacement(&error);
  ASSERT_TRUE(second) << error;
  EXPECT_NE(second->pid(), first->pid());
  EXPECT_TRUE(second->connection().Call("Browser.getVersion").ok());
  EndCount secondEnd;
  secondEnd.Listen(*second);
  kill(second->pid(), SIGKILL);
  ASSERT_TRUE(eventually([&] { return secondEnd.ends == 1; }));
  EXPECT_EQ(debug.count("web browser: the browser process ended unexpectedly (killed by signal 9); its pages show "
                        "an error"),
            1u);
  EXPECT_EQ(second->Replacement(&error), nullptr);  // died again soon: no loop

  // A new user still gets a browser; one that ends as asked is no surprise to anyone.
  auto third = keeper->Acquire(&error);
  ASSERT_TRUE(third) << error;
  EndCount thirdEnd;
  thirdEnd.Listen(*third);
  const pid_t thirdPid = third->pid();
  // An end caused by dropping the last user calls no end listener and adds no debug line, so the
  // total stays at the two death messages.
  third.reset();
  ASSERT_TRUE(eventually([&] { return Ended(thirdPid); }));
  EXPECT_EQ(thirdEnd.ends, 0);
  EXPECT_EQ(debug.lines().size(), 2u);
}

// A browser from Launch rather than from a keeper gets no replacement, even after its first
// unexpected death; its end listener still fires.
TEST(Browser, ABrowserOfOnesOwnIsNotReplaced) {
  ScratchDir scratch;
  std::string error;
  auto browser = Browser::Launch(ChromiumPath(), scratch.path() / "profile", error);
  ASSERT_TRUE(browser) << error;
  EndCount end;
  end.Listen(*browser);
  kill(browser->pid(), SIGKILL);
  ASSERT_TRUE(eventually([&] { return end.ends == 1; }));
  EXPECT_EQ(browser->Replacement(&error), nullptr);
}

}  // namespace
