#include "platform/browser/browser.h"

#include <chrono>
#include <thread>

#include "platform/browser/browser_keeper.h"
#include "platform/kernel/debug_output.h"

namespace platform::browser {

std::shared_ptr<Browser> Browser::Shared(std::string* error) { return BrowserKeeper::Process().Acquire(error); }

std::shared_ptr<Browser> Browser::Launch(const std::filesystem::path& binary, const std::filesystem::path& profile,
                                         std::string& error) {
  return Start(binary, profile, {}, error);
}

std::shared_ptr<Browser> Browser::Start(const std::filesystem::path& binary, const std::filesystem::path& profile,
                                        std::weak_ptr<BrowserKeeper> keeper, std::string& error) {
  std::shared_ptr<Browser> browser(new Browser, &Browser::Release);
  browser->keeper_ = std::move(keeper);
  browser->process_ = BrowserProcess::Start(binary, profile, error);
  if (!browser->process_) return nullptr;
  Browser* self = browser.get();  // the connection ends before the browser object does
  browser->connection_ = std::make_unique<DevToolsConnection>(
      browser->process_->channel(),
      [self](const std::string& method, const Json::Value& params) { self->OnBrowserEvent(method, params); },
      [self] { self->OnConnectionClosed(); });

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
  browser->connection_->Send("Target.setDiscoverTargets", discover);
  return browser;
}

void Browser::Release(Browser* browser) {
  if (browser->connection_ && browser->connection_->onReaderThread())
    std::thread([browser] { delete browser; }).detach();
  else
    delete browser;
}

Browser::~Browser() { End(); }

void Browser::End() {
  ending_ = true;
  // Asked to close, the browser shuts down in order and writes its profile out (the cookies that
  // keep the player logged in) before it exits; closing the channel below is what ends one that
  // does not.
  if (connection_ && !connection_->closed() && process_) {
    connection_->Send("Browser.close");
    if (!process_->WaitForExit(std::chrono::seconds(5)))
      OutputDebugStringA("web browser: asked to close, the browser process did not end within 5 s");
  }
  if (process_) process_->Stop();
  // The reader may still be handling what the browser sent last, through the connection: it must
  // be done before the connection goes.
  if (connection_) connection_->WaitUntilClosed();
}

void Browser::AddEndListener(std::function<void()> listener) {
  std::lock_guard lock(listenersMutex_);
  endListeners_.push_back(std::move(listener));
}

std::shared_ptr<Browser> Browser::Replacement(std::string* error) {
  auto keeper = keeper_.lock();
  if (!replaceable_ || !keeper) return nullptr;
  return keeper->Acquire(error);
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

void Browser::OnConnectionClosed() {
  if (ending_) return;
  process_->Stop();  // reaps it, and ends helpers that outlived it
  auto keeper = keeper_.lock();
  replaceable_ = keeper && keeper->RestartAllowed();
  OutputDebugStringA(("web browser: the browser process ended unexpectedly (" + process_->HowItEnded() + ")" +
                      (replaceable_ ? "; its pages start again in a new one" : "; its pages show an error"))
                         .c_str());
  std::vector<std::function<void()>> listeners;
  {
    std::lock_guard lock(listenersMutex_);
    listeners.swap(endListeners_);
  }
  for (auto& listener : listeners) listener();
}

}  // namespace platform::browser
