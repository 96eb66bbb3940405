/*
 * Tests Page, one browser tab on the shared browser, by serving fixed pages from a loopback
 * PageServer and recording every PageEvents callback as a line of text. Recorder writes each event
 * as a short line, with addresses relative to the server, and notes which threads delivered them.
 * OwnerThread runs posted tasks in order on one thread; tests pass its Post as PageOptions::post
 * and check that events arrive there. PageTest opens pages on Browser::Shared with the bridge
 * names of kExternalNames, and turns the callbacks of Evaluate and CallGlobalMethod into blocking
 * calls through promises. The tests cover navigation order and cancelling, errors, new windows,
 * the window.external bridge, dialogs, downloads, input, pictures and recovery after the browser
 * dies.
 */
#include "platform/browser/page.h"

#include <signal.h>

#include <algorithm>
#include <deque>
#include <future>
#include <set>
#include <thread>

#include "platform/browser/browser_keeper.h"
#include "platform/browser/error_picture.h"
#include "platform/browser/key_names.h"
#include "tests/support/browser_test_support.h"

namespace {

using namespace platform::browser;
using namespace browser_test;
using namespace std::chrono_literals;

// The names exposed on window.external when a test gives none; the bridge test expects
// Object.keys(window.external) in this same order.
const std::vector<std::string> kExternalNames = {"login_success", "close_window", "init_client", "open_url"};

// Writes every event as one line, addresses relative to the page server.
class Recorder : public PageEvents {
 public:
  // The origin is stripped from the start of every logged url, so '/outer' stands for
  // server_.Url("/outer").
  explicit Recorder(std::string origin) : origin_(std::move(origin)) {}

  // Supplies OnBeforeNavigate's cancel flag; by default nothing is cancelled.
  std::function<bool(const std::string& url)> cancelNavigation = [](const std::string&) { return false; };
  // Optional hook, run for each external call before its line is logged.
  std::function<void(const ExternalCall&)> onCall;

  // Lines read 'before top|frame <url>', with ' cancelled' added when the hook refused; a refused
  // top-level /blocked, for example, logs 'before top /blocked cancelled'.
  void OnBeforeNavigate(const NavigationRequest& r, bool& cancel) override {
    cancel = cancelNavigation(r.url);
    Log("before " + Where(r.topFrame) + " " + Short(r.url) + (cancel ? " cancelled" : ""));
  }
  void OnNavigateComplete(const NavigationDone& d) override {
    Log("complete " + Where(d.topFrame) + " " + Short(d.url));
  }
  void OnDocumentComplete(const std::string& url) override { Log("document " + Short(url)); }
  // A non-zero HTTP status is logged in place of the error text: a 404 logs '... 404', while a
  // refused connection logs the net error text.
  void OnNavigateError(const NavigationFailure& f) override {
    Log("error " + Where(f.topFrame) + " " + Short(f.url) + " " +
        (f.httpStatus ? std::to_string(f.httpStatus) : f.errorText));
  }
  // Cancels only addresses starting with 'javascript', so the javascript: popup is refused and
  // /popup is handed on.
  void OnNewWindow(const NewWindowRequest& r, bool& cancel) override {
    cancel = r.url.rfind("javascript", 0) == 0;
    Log("new window " + Short(r.url) + " from " + Short(r.contextUrl) + (cancel ? " cancelled" : ""));
  }
  void OnTitleChange(const std::string& title) override { Log("title " + title); }
  // Each argument is logged in brackets, and ' (frame)' marks calls from a subframe.
  // login_success('{...}', 123), for example, logs 'call login_success [{...}] [123]', with the
  // number arriving as text.
  void OnExternalCall(const ExternalCall& call) override {
    std::string line = "call " + call.name;
    for (const auto& arg : call.args) line += " [" + arg + "]";
    if (onCall) onCall(call);  // before the line: a test that waits for the line finds what it did
    Log(line + (call.topFrame ? "" : " (frame)"));
  }
  void OnScriptError(const std::string& message) override { Log("script error " + message); }
  void OnDownload(const DownloadRequest& d) override { Log("download " + Short(d.url) + " " + d.suggestedFilename); }
  // Pictures are counted rather than logged.
  void OnNewPicture() override { pictures_++; }

  // Returns the lines starting with prefix, in the order they were logged; the empty default
  // matches every line.
  std::vector<std::string> Lines(const std::string& prefix = "") {
    std::vector<std::string> lines;
    for (const auto& line : lines_.values())
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
  }
  // Succeeds once this exact line is in the log; the match is on the whole line, not a prefix.
  bool WaitFor(const std::string& line) {
    return lines_.waitUntil(
        [&](const std::vector<std::string>& all) { return std::find(all.begin(), all.end(), line) != all.end(); });
  }
  std::set<std::thread::id> Threads() {
    std::lock_guard lock(mutex_);
    return threads_;
  }
  int Pictures() const { return pictures_; }

 private:
  static std::string Where(bool top) { return top ? "top" : "frame"; }
  std::string Short(const std::string& url) const {
    return url.rfind(origin_, 0) == 0 ? url.substr(origin_.size()) : url;
  }
  // Records the calling thread before adding the line, so a test that waited for the line also
  // finds that thread in Threads().
  void Log(std::string line) {
    {
      std::lock_guard lock(mutex_);
      threads_.insert(std::this_thread::get_id());
    }
    lines_.add(std::move(line));
  }

  std::string origin_;
  testing_support::WaitableLog<std::string> lines_;
  std::mutex mutex_;
  std::set<std::thread::id> threads_;
  // Atomic because it is incremented on the browser's side while tests read it.
  std::atomic<int> pictures_ = 0;
};

// A thread with a queue, standing in for a window thread and its message queue.
class OwnerThread {
 public:
  // thread_ is declared last and members are built in declaration order, so mutex_, wake_ and
  // tasks_ exist before Run starts.
  OwnerThread() : thread_([this] { Run(); }) {}
  ~OwnerThread() {
    // An empty task is the stop signal: Run returns on it after finishing every earlier task, and
    // join then waits for it.
    Post({});
    thread_.join();
  }
  void Post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    wake_.notify_one();
  }
  std::thread::id id() const { return thread_.get_id(); }

 private:
  // Takes one task at a time and runs it with the lock released, so a task can Post more work
  // without deadlocking.
  void Run() {
    for (;;) {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return !tasks_.empty(); });
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      if (!task) return;
      task();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  std::thread thread_;
};

class PageTest : public ::testing::Test {
 protected:
  // Uses Browser::Shared, so the tests share one browser process. A missing browser or page fails
  // the test but still returns null, and callers ASSERT on the result.
  std::unique_ptr<Page> Open(PageOptions options = {}) {
    std::string error;
    auto browser = Browser::Shared(&error);
    EXPECT_TRUE(browser) << error;
    if (!browser) return nullptr;
    // A test that sets no names gets kExternalNames.
    if (options.externalNames.empty()) options.externalNames = kExternalNames;
    auto page = Page::Create(browser, std::move(options), &recorder_, error);
    EXPECT_TRUE(page) << error;
    return page;
  }
  // Blocks until the page answers. A script error fails the test, but its result is still
  // returned.
  Json::Value Eval(Page& page, const std::string& expression) {
    std::promise<Answer> answer;
    page.Evaluate(expression, [&](const Answer& a) { answer.set_value(a); });
    Answer a = answer.get_future().get();
    EXPECT_TRUE(a.ok()) << expression << ": " << a.error.value_or("");
    return a.result;
  }
  // The same server under another site's name.
  std::string CrossSite(const std::string& path) {
    return "http://localhost:" + server_.Url("").substr(std::string("http://127.0.0.1:").size()) + path;
  }
  // contextId names the document to call into; the tests use 0 for the current top document.
  ScriptCall Call(Page& page, int contextId, const std::string& object, const std::string& method,
                  std::vector<std::string> args) {
    std::promise<ScriptCall> result;
    page.CallGlobalMethod(contextId, object, method, args, [&](ScriptCall r) { result.set_value(r); });
    return result.get_future().get();
  }

  // Declared before recorder_, so the server and its port already exist when recorder_ takes its
  // origin.
  PageServer server_;
  Recorder recorder_{server_.Url("")};
};

TEST_F(PageTest, NavigationEventsComeInOrderOnTheOwnerThreadAndDocumentCompleteOnlyForTheTop) {
  // Frames of other sites are reported as well.
  const std::string cross = CrossSite("/cross");
  server_.Add("/outer",
              "<html><head><title>Outer</title></head><body><iframe src='/inner'></iframe>"
              "<iframe src='" +
                  cross + "'></iframe></body></html>");
  server_.Add("/cross", "<html><body>cross</body></html>");
  server_.Add("/inner", "<html><body>inner</body></html>");
  OwnerThread owner;
  PageOptions options;
  // Every event is posted to the owner thread, so Threads() below must hold only that thread's id.
  options.post = [&](std::function<void()> task) { owner.Post(std::move(task)); };
  auto page = Open(options);
  ASSERT_TRUE(page);

  page->Navigate(server_.Url("/outer"));
  ASSERT_TRUE(recorder_.WaitFor("document /outer"));
  auto navigation = recorder_.Lines();
  // Title lines are left out of the count and checked separately below.
  navigation.erase(std::remove_if(navigation.begin(), navigation.end(),
                                  [](const std::string& line) { return line.rfind("title", 0) == 0; }),
                   navigation.end());
  // The top document first and last; its frames in between, each requested before it completes
  // (the two frames may finish in either order).
  ASSERT_EQ(navigation.size(), 7u) << ::testing::PrintToString(navigation);
  EXPECT_EQ(navigation[0], "before top /outer");
  EXPECT_EQ(navigation[1], "complete top /outer");
  EXPECT_EQ(navigation[6], "document /outer");
  auto at = [&](const std::string& line) { return std::find(navigation.begin(), navigation.end(), line); };
  for (const std::string& frame : std::vector<std::string>{"/inner", cross}) {
    // Iterators compare positions. A missing 'complete' line would be end() and still pass the
    // less-than, hence the separate check.
    EXPECT_LT(at("before frame " + frame), at("complete frame " + frame)) << frame;
    EXPECT_NE(at("complete frame " + frame), navigation.end()) << frame;
  }
  EXPECT_TRUE(recorder_.WaitFor("title Outer"));
  EXPECT_EQ(recorder_.Threads(), std::set<std::thread::id>{owner.id()});
  page.reset();  // before the owner thread ends
}

TEST_F(PageTest, CancelledNavigationsNeverReachTheServerAndThePageStays) {
  server_.Add("/start", "<html><body><iframe src='/blocked-frame'></iframe></body></html>");
  server_.Add("/blocked", "<html><body>blocked</body></html>");
  server_.Add("/blocked-frame", "<html><body>blocked frame</body></html>");
  // Any address containing /blocked is refused, /blocked-frame included.
  recorder_.cancelNavigation = [](const std::string& url) { return url.find("/blocked") != std::string::npos; };
  auto page = Open();
  ASSERT_TRUE(page);
  page->Navigate(server_.Url("/start"));
  ASSERT_TRUE(recorder_.WaitFor("document /start"));
  // The frame's request was refused while the top document loaded.
  EXPECT_TRUE(recorder_.WaitFor("before frame /blocked-frame cancelled"));

  // Initiated by the page itself this time.
  Eval(*page, "location.href = '/blocked'; 1");
  // A navigation the host asks for is refused in the same way, which makes two such lines.
  ASSERT_TRUE(recorder_.WaitFor("before top /blocked cancelled"));
  page->Navigate(server_.Url("/blocked"));
  ASSERT_TRUE(eventually([&] { return recorder_.Lines("before top /blocked cancelled").size() == 2; }));
  EXPECT_EQ(Eval(*page, "location.pathname").asString(), "/start");
  // Nothing reached the server, so cancelling happens before any request is sent.
  EXPECT_EQ(server_.Hits("/blocked"), 0);
  EXPECT_EQ(server_.Hits("/blocked-frame"), 0);
  // A cancel is no error, and the page stays on /start.
  EXPECT_TRUE(recorder_.Lines("error").empty());
  EXPECT_TRUE(recorder_.Lines("complete top /blocked").empty());
}

TEST_F(PageTest, NavigateErrorReportsRefusedConnectionsAndHttpErrors) {
  // A loopback address with nothing listening, so the connection is refused.
  const std::string refused = testing_support::closedLoopbackUrl("/");
  auto page = Open();
  ASSERT_TRUE(page);
  page->Navigate(refused);
  // The refused address is logged in full because it is not on the server's origin.
  EXPECT_TRUE(recorder_.WaitFor("error top " + refused + " net::ERR_CONNECTION_REFUSED"));
  page->Navigate(server_.Url("/missing"));
  // An HTTP error still loads the 404 body as a document, so both the error line and the document
  // line appear.
  EXPECT_TRUE(recorder_.WaitFor("error top /missing 404"));
  EXPECT_TRUE(recorder_.WaitFor("document /missing"));
}

TEST_F(PageTest, NewWindowsAreReportedNeverOpenedAndHandedOnUnlessCancelled) {
  server_.Add("/opener",
              "<html><body><script>"
              "window.open('javascript:alert(1)');"
              "window.open('/popup', 'second');"
              "</script></body></html>");
  server_.Add("/popup", "<html><body>popup</body></html>");
  std::mutex mutex;
  std::vector<std::string> handedOn;
  PageOptions options;
  // Windows that are not cancelled reach this hook with their full address.
  options.openNewWindow = [&](const std::string& url) {
    std::lock_guard lock(mutex);
    handedOn.push_back(url);
  };
  auto page = Open(options);
  ASSERT_TRUE(page);
  page->Navigate(server_.Url("/opener"));
  ASSERT_TRUE(recorder_.WaitFor("new window javascript:alert(1) from /opener cancelled"));
  // The substring works out to '/popup', the same form Short logs.
  ASSERT_TRUE(
      recorder_.WaitFor("new window " + server_.Url("/popup").substr(server_.Url("").size()) + " from /opener"));
  ASSERT_TRUE(recorder_.WaitFor("document /opener"));
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(handedOn, std::vector<std::string>{server_.Url("/popup")});
  }
  // The popup's address was never requested, so the browser itself opened no window.
  EXPECT_EQ(server_.Hits("/popup"), 0);
  // Neither window.open raised a script error.
  EXPECT_TRUE(recorder_.Lines("script error").empty());
}

TEST_F(PageTest, BridgeCallsReachTheHostAndTheHostCallsIntoThePage) {
  server_.Add("/bridge",
              "<html><body><script>"
              "window.received = [];"
              "window.game_sdk = {"
              "  init_client_return: function (s) { received.push(['client', typeof s, s]); },"
              "  init_device_return: function (s) { received.push(['device', typeof s, s]); },"
              "  broken: function () { throw new Error('broken'); }"
              "};"
              "window.external.init_client();"
              "window.external.login_success('{\"uuid\":\"u-1\"}', 123);"
              "try { window.external.Login_Success('x'); } catch (e) { window.external.close_window(e.name); }"
              "window.external.open_url();"
              "</script><iframe src='" +
                  CrossSite("/frame") + "'></iframe></body></html>");
  server_.Add("/frame", "<html><body><script>window.external.open_url('from frame');</script></body></html>");
  server_.Add("/next", "<html><body>next</body></html>");
  // Quotes, an escaped newline, U+2028 and non-ASCII letters check that a string argument arrives
  // in the page unchanged.
  const std::string client = "{\"app_id\": \"A\", \"quote\": \"he said \\\"hi\\\"\\n\", \"uni\": \"\u2028é你\"}";
  const std::string device = "{\"screen\":\"2560x1440\"}";
  std::promise<int> initContext;
  std::mutex mutex;
  std::set<std::string> origins;  // "<name> top|frame <origin>"
  // Runs before the line is logged, so the context and origin are recorded by the time WaitFor
  // sees the line.
  recorder_.onCall = [&](const ExternalCall& call) {
    if (call.name == "init_client") initContext.set_value(call.contextId);
    std::lock_guard lock(mutex);
    origins.insert(call.name + (call.topFrame ? " top " : " frame ") + call.origin);
  };
  auto page = Open();
  ASSERT_TRUE(page);
  page->Navigate(server_.Url("/bridge"));
  ASSERT_TRUE(recorder_.WaitFor("call open_url"));
  ASSERT_TRUE(recorder_.WaitFor("call open_url [from frame] (frame)"));  // frames of other sites too
  auto calls = recorder_.Lines("call");
  // The frame's call is removed because its order relative to the top calls is not checked.
  calls.erase(std::remove(calls.begin(), calls.end(), "call open_url [from frame] (frame)"), calls.end());
  // Login_Success is not a bridge name, so calling it throws a TypeError, whose name the page
  // passes to close_window. open_url with no arguments logs no brackets.
  EXPECT_EQ(calls, (std::vector<std::string>{"call init_client", "call login_success [{\"uuid\":\"u-1\"}] [123]",
                                             "call close_window [TypeError]", "call open_url"}));
  // Each call names the origin of the document that made it, as the browser knows it.
  const std::string top = server_.Url("");
  const std::string frame = CrossSite("");
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(origins,
              (std::set<std::string>{"init_client top " + top, "login_success top " + top, "close_window top " + top,
                                     "open_url top " + top, "open_url frame " + frame}));
  }

  // Answers go into the calling document, in the order they are sent.
  int context = initContext.get_future().get();
  EXPECT_EQ(Call(*page, context, "game_sdk", "init_client_return", {client}), ScriptCall::Called);
  EXPECT_EQ(Call(*page, context, "game_sdk", "init_device_return", {device}), ScriptCall::Called);
  // received shows that both arguments arrived as strings, in the order they were sent.
  Json::Value received = Eval(*page, "received");
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0][0].asString(), "client");
  EXPECT_EQ(received[0][1].asString(), "string");
  EXPECT_EQ(received[0][2].asString(), client);
  EXPECT_EQ(received[1][0].asString(), "device");
  EXPECT_EQ(received[1][2].asString(), device);

  // With context 0: a throwing method reports Threw, an absent method NoFunction, and an absent
  // object NoObject.
  EXPECT_EQ(Call(*page, 0, "game_sdk", "broken", {}), ScriptCall::Threw);
  EXPECT_EQ(Call(*page, 0, "game_sdk", "missing", {"x"}), ScriptCall::NoFunction);
  EXPECT_EQ(Call(*page, 0, "no_sdk", "init_client_return", {"x"}), ScriptCall::NoObject);
  // The bridge leaves no __qeldExternal global, and window.external holds exactly the configured
  // names.
  EXPECT_EQ(Eval(*page, "typeof window.__qeldExternal + ',' + Object.keys(window.external)").asString(),
            "undefined,login_success,close_window,init_client,open_url");

  // After the page has moved on, an answer to the old document lands nowhere.
  page->Navigate(server_.Url("/next"));
  ASSERT_TRUE(recorder_.WaitFor("document /next"));
  // The old context is gone, so the call reports NoDocument. Context 0 reaches the new document,
  // which has no game_sdk, so that call reports NoObject.
  EXPECT_EQ(Call(*page, context, "game_sdk", "init_client_return", {client}), ScriptCall::NoDocument);
  EXPECT_EQ(Call(*page, 0, "game_sdk", "init_client_return", {client}), ScriptCall::NoObject);
}

TEST_F(PageTest, DialogsAreDismissedAndScriptErrorsLetThePageGoOn) {
  server_.Add("/dialogs",
              "<html><body><script>"
              "alert('hello');"
              "var answers = [confirm('sure?'), prompt('name?', 'default')];"
              "window.external.login_success(JSON.stringify(answers));"
              "setTimeout(function () { undefinedFunction(); }, 0);"
              "setTimeout(function () { window.external.close_window('after error'); }, 50);"
              "</script></body></html>");
  auto page = Open();
  ASSERT_TRUE(page);
  page->Navigate(server_.Url("/dialogs"));
  // close_window comes from a timer set after the failing one, so seeing it shows the page went on
  // after the error.
  ASSERT_TRUE(recorder_.WaitFor("call close_window [after error]"));
  // Dialogs are dismissed: confirm gives false and prompt gives null despite its default, so the
  // answers serialize as [false,null].
  EXPECT_EQ(recorder_.Lines("call login_success"), std::vector<std::string>{"call login_success [[false,null]]"});
  auto errors = recorder_.Lines("script error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("undefinedFunction is not defined"), std::string::npos) << errors[0];
}

TEST_F(PageTest, DownloadsAreReportedAndNothingIsSaved) {
  server_.Add("/files", "<html><body><a id='get' href='/setup.bin'>get</a></body></html>");
  // The attachment Content-Disposition makes this response a download.
  server_.Add("/setup.bin", std::string(100000, 'x'), "application/octet-stream",
              {{"Content-Disposition", "attachment; filename=\"setup.bin\""}});
  auto page = Open();
  ASSERT_TRUE(page);
  page->Navigate(server_.Url("/files"));
  ASSERT_TRUE(recorder_.WaitFor("document /files"));
  // Clicking the link starts a download, which is reported with its suggested name.
  Eval(*page, "document.getElementById('get').click(); 1");
  ASSERT_TRUE(recorder_.WaitFor("download /setup.bin setup.bin"));
  // Navigating straight to the file is reported as a download too.
  page->Navigate(server_.Url("/setup.bin"));
  ASSERT_TRUE(eventually([&] { return recorder_.Lines("download").size() == 2; }));

  // Neither download replaced the page or raised an error.
  EXPECT_EQ(Eval(*page, "location.pathname").asString(), "/files");
  EXPECT_TRUE(recorder_.Lines("error").empty());
  std::this_thread::sleep_for(500ms);  // a save would have begun by now
  // Searches the whole private folder (home and cache) for any file named after setup.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(PrivateHome::Root()))
    EXPECT_EQ(entry.path().filename().string().find("setup"), std::string::npos) << entry.path();
}

TEST_F(PageTest, TypedKeysAndTextReachTheFormFields) {
  server_.Add("/form",
              "<html><body style='margin:0'>"
              "<input id='user' style='position:absolute;left:10px;top:10px;width:200px;height:30px'>"
              "<input id='pass' style='position:absolute;left:10px;top:60px;width:200px;height:30px'>"
              "</body></html>");
  auto page = Open();
  ASSERT_TRUE(page);
  page->Navigate(server_.Url("/form"));
  ASSERT_TRUE(recorder_.WaitFor("document /form"));

  // Input reaches the page by another road than script does: each one is waited for until the
  // page has handled it, or the reading below may overtake it.
  auto handled = [](const std::function<void(std::function<void(const Answer&)>)>& send) {
    std::promise<Answer> answer;
    send([&](const Answer& a) { answer.set_value(a); });
    Answer a = answer.get_future().get();
    EXPECT_TRUE(a.ok()) << a.error.value_or("");
  };
  for (auto type : {MouseInput::Type::Moved, MouseInput::Type::Pressed, MouseInput::Type::Released})
    handled([&](auto done) {
      // First a move with no button and count 0, then a left-button press and release with count
      // 1, all at (50,25), which lies inside the first field (x 10..210, y 10..40).
      page->Mouse({type, 50, 25, type == MouseInput::Type::Moved ? MouseInput::Button::None : MouseInput::Button::Left,
                   type == MouseInput::Type::Moved ? 0 : 1},
                  done);
    });
  // The click focused the user field.
  EXPECT_EQ(Eval(*page, "document.activeElement.id").asString(), "user");
  // Each key is a down then an up. A key with text sends KeyDown; one without text, such as
  // Backspace or Tab, sends RawKeyDown.
  auto press = [&](int vk, const std::string& text) {
    KeyName name = KeyNameOf(vk);
    handled([&](auto done) {
      page->Key({text.empty() ? KeyInput::Type::RawKeyDown : KeyInput::Type::KeyDown, name.key, name.code, text, vk},
                done);
    });
    handled([&](auto done) { page->Key({KeyInput::Type::KeyUp, name.key, name.code, "", vk}, done); });
  };
  // a, b, Backspace (which removes b), then c leave 'ac'; Tab then moves focus to pass.
  press('A', "a");
  press('B', "b");
  press(0x08, "");  // Backspace
  press('C', "c");
  press(0x09, "");  // Tab moves on to the next field
  // Inserts the text straight into the focused field, non-ASCII characters included.
  handled([&](auto done) { page->InsertText("héllo 你好", done); });
  EXPECT_EQ(Eval(*page, "[document.getElementById('user').value, document.getElementById('pass').value].join('|')")
                .asString(),
            "ac|héllo 你好");
}

// The page's latest picture at a pixel as 0xAARRGGBB (premultiplied), or 1 while there is no
// picture of that size.
std::uint32_t PixelAt(Page& page, int width, int height, int x, int y) {
  auto picture = page.LatestPicture();
  // 1 has alpha 0 but a non-zero colour, which a premultiplied pixel never has, so it cannot be
  // mistaken for a real pixel.
  if (!picture || picture->width != width || picture->height != height) return 1;
  // Rows are width*4 bytes with no padding, in B,G,R,A byte order. For (160,100) in a 320-wide
  // picture the offset is (100*320+160)*4 = 128640.
  const std::uint8_t* p = &picture->pixels[(static_cast<std::size_t>(y) * width + x) * 4];
  // p[3] is cast first so the shift by 24 stays unsigned; the other bytes are promoted to int
  // before they are shifted.
  return static_cast<std::uint32_t>(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
}

TEST_F(PageTest, PicturesShowThePageAsItChanges) {
  server_.Add("/colour", "<html><body style='background:#3366cc'></body></html>");
  PageOptions options;
  options.width = 320;
  options.height = 200;
  auto page = Open(options);
  ASSERT_TRUE(page);
  page->Navigate(server_.Url("/colour"));

  // The opaque #3366cc background reads back as 0xFF3366CC at the centre.
  EXPECT_TRUE(eventually([&] { return PixelAt(*page, 320, 200, 160, 100) == 0xFF3366CCu; }));
  EXPECT_GT(recorder_.Pictures(), 0);

  Eval(*page, "document.body.style.background = '#00ff00'; 1");
  // The bottom-left pixel shows the colour change made by script.
  EXPECT_TRUE(eventually([&] { return PixelAt(*page, 320, 200, 0, 199) == 0xFF00FF00u; }));

  page->Resize(400, 300);
  // The new bottom-right corner (399,299) exists only if the picture took the new size; the
  // viewport must match it as well.
  EXPECT_TRUE(eventually([&] { return PixelAt(*page, 400, 300, 399, 299) == 0xFF00FF00u; }));
  EXPECT_EQ(Eval(*page, "innerWidth + 'x' + innerHeight").asString(), "400x300");
}

// The browser control makes its page at 1x1 on the first navigation and gives it its size at the
// first layout, which may come at any moment of that navigation, its commit included (where the
// page then never showed a picture). Each round resizes at another moment.
TEST_F(PageTest, AResizeAtAnyMomentOfTheFirstNavigationStillBringsThePicture) {
  server_.Add("/static", "<html><body style='margin:0;background:#00ff00'></body></html>");
  // Round r waits r*8 ms, from 0 to 152, before resizing, so the resizes land at different moments
  // of the first navigation.
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    PageOptions options;
    options.width = 1;
    options.height = 1;
    auto page = Open(options);
    ASSERT_TRUE(page);
    page->Navigate(server_.Url("/static"));
    std::this_thread::sleep_for(std::chrono::milliseconds(round * 8));
    page->Resize(360, 280);
    // Each round is given 10 s.
    EXPECT_TRUE(eventually([&] { return PixelAt(*page, 360, 280, 180, 140) == 0xFF00FF00u; }, 10s));
  }
}

// The page lives on an owner thread, as a browser object on its window's thread. When its browser
// dies it starts again in a new one and loads its address again; when that one dies soon after, it
// shows the error picture instead of starting again.
TEST_F(PageTest, ABrowserThatDiesIsReplacedOnceThenThePageShowsTheErrorPicture) {
  server_.Add("/page", "<html><body style='margin:0;background:#00ff00'></body></html>");
  OwnerThread owner;
  // Runs a task on the owner thread and waits for it, so the page is created, navigated and
  // destroyed there.
  auto onOwner = [&](std::function<void()> task) {
    std::promise<void> done;
    owner.Post([&] {
      task();
      done.set_value();
    });
    done.get_future().wait();
  };
  PageOptions options;
  options.width = 200;
  options.height = 100;
  options.post = [&](std::function<void()> task) { owner.Post(std::move(task)); };
  std::unique_ptr<Page> page;
  onOwner([&] {
    page = Open(options);
    if (page) page->Navigate(server_.Url("/page"));
  });
  ASSERT_TRUE(page);
  auto centre = [&] { return PixelAt(*page, 200, 100, 100, 50); };
  ASSERT_TRUE(eventually([&] { return centre() == 0xFF00FF00u; }));

  // The address now serves another colour: a picture of it can only come from the new browser.
  server_.Add("/page", "<html><body style='margin:0;background:#0000ff'></body></html>");
  // Kills the browser the process-wide keeper is running, on which the page's picture depends
  // below.
  const pid_t first = BrowserKeeper::Process().Running()->pid();
  kill(first, SIGKILL);
  EXPECT_TRUE(eventually([&] { return centre() == 0xFF0000FFu; }));
  // Two loads: the first one, and the reload in the replacement browser.
  EXPECT_EQ(server_.Hits("/page"), 2);
  auto running = BrowserKeeper::Process().Running();
  ASSERT_TRUE(running);
  const pid_t second = running->pid();
  // Dropped so this test's own reference does not keep the second browser in use.
  running.reset();
  EXPECT_NE(second, first);

  kill(second, SIGKILL);
  // The second death comes soon after the first, so the page shows ErrorPicture at its own size
  // instead of loading again, and the hits stay at 2.
  EXPECT_TRUE(eventually([&] {
    auto picture = page->LatestPicture();
    return picture && picture->pixels == ErrorPicture(200, 100).pixels;
  }));
  EXPECT_EQ(server_.Hits("/page"), 2);
  // Destroyed on the owner thread where it was created, and before owner ends.
  onOwner([&] { page.reset(); });
}

}  // namespace
