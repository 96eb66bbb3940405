#include "platform/browser/browser.h"

#include <thread>

#include "platform/kernel/debug_output.h"

namespace platform::browser {

std::shared_ptr<Browser> Browser::Shared(std::string* error) {
  static std::mutex mutex;
  static std::shared_ptr<Browser> shared;  // released when the process ends, which ends the browser
  std::lock_guard lock(mutex);
  if (shared && shared->alive()) return shared;
  std::string reason;
  shared = Launch(ChromiumPath(), BrowserProfileFolder(), reason);
  if (!shared) {
    OutputDebugStringA(("browser: " + reason).c_str());
    if (error) *error = reason;
  }
  return shared;
}

std::shared_ptr<Browser> Browser::Launch(const std::filesystem::path& binary, const std::filesystem::path& profile,
                                         std::string& error) {
  std::shared_ptr<Browser> browser(new Browser, &Browser::Release);
  browser->process_ = BrowserProcess::Start(binary, profile, error);
  if (!browser->process_) return nullptr;
  Browser* self = browser.get();  // the connection ends before the browser object does
  browser->connection_ = std::make_unique<DevToolsConnection>(
      browser->process_->channel(),
      [self](const std::string& method, const Json::Value& params) { self->OnBrowserEvent(method, params); },
      nullptr);

  // Downloads are refused and reported: left alone, the browser would save them in ~/Downloads.
  Json::Value downloads;
  downloads["behavior"] = "deny";
  downloads["eventsEnabled"] = true;
  Answer answer = browser->connection_->Call("Browser.setDownloadBehavior", downloads);
  if (!answer.ok()) {
    error = "browser did not answer: " + *answer.error;
    return nullptr;
  }
  Json::Value discover;
  discover["discover"] = true;  // to see windows opened by pages
  browser->connection_->Call("Target.setDiscoverTargets", discover);
  return browser;
}

void Browser::Release(Browser* browser) {
  if (browser->connection_ && browser->connection_->onReaderThread())
    std::thread([browser] { delete browser; }).detach();
  else
    delete browser;
}

Browser::~Browser() {
  if (process_) process_->Stop();
  connection_.reset();  // joins the reader, which has seen the channel end
}

void Browser::OnBrowserEvent(const std::string& method, const Json::Value& params) {
  const Json::Value& info = params["targetInfo"];
  // Full Chromium cannot refuse a page's new window; close it at once (the page has reported it
  // through Page.windowOpen, and its address is handed elsewhere).
  if (method == "Target.targetCreated" && info["type"].asString() == "page" && !info["openerId"].asString().empty()) {
    Json::Value close;
    close["targetId"] = info["targetId"];
    connection_->Send("Target.closeTarget", close);
  }
}

}  // namespace platform::browser
