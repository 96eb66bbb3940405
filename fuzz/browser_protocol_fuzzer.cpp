// Messages from the browser process (the DevTools pipe) into the launcher's page: a browser whose
// renderer was taken over by a hostile page, or simply a newer browser, may send anything. The
// messages come from a stand-in browser (fake_browser.cpp) that replays the input onto the pipe,
// so they travel the real way: the connection's reader, its dispatch, the page's events, the
// pictures it keeps.
#include <memory>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "platform/browser/browser.h"
#include "platform/browser/page.h"

namespace {

using namespace platform::browser;

// Takes every event the way the login window would, and turns down every second navigation so
// that both answers to a paused request are sent.
class Events : public PageEvents {
 public:
  void OnBeforeNavigate(const NavigationRequest&, bool& cancel) override { cancel = (++navigations_ % 2) == 0; }
  void OnNewWindow(const NewWindowRequest&, bool& cancel) override { cancel = true; }

 private:
  int navigations_ = 0;
};

std::shared_ptr<Browser> browser;
std::unique_ptr<Page> page;
Events events;
std::filesystem::path replay;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Silence();
  replay = fuzz::ScratchRoot() / "replay";
  std::string error;
  browser = Browser::Launch(QELD_FAKE_BROWSER, fuzz::ScratchRoot() / "profile", error);
  if (!browser) fuzz::Fail("the stand-in browser does not start: " + error);
  PageOptions options;
  options.externalNames = {"AppLogin", "AppClose"};
  page = Page::Create(browser, options, &events, error);
  if (!page) fuzz::Fail("no page on the stand-in browser: " + error);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::WriteFile(replay, fuzz::AsText(data, size));
  Json::Value params;
  params["file"] = replay.string();
  // Messages are handled in order: once the replay is answered, the input has been handled.
  const Answer answer = browser->connection().Call("Fuzz.replay", params);
  fuzz::Check(answer.error != "no answer to Fuzz.replay", "the launcher stopped reading the browser's messages");
  fuzz::Check(browser->alive(), "a message closed the connection to the browser");
  page->LatestPicture();
  return 0;
}
