#include "platform/browser/browser_keeper.h"

#include <thread>

#include "platform/kernel/debug_output.h"

namespace platform::browser {

// What Acquire hands out: the browser, and a user of it until the last copy goes.
struct BrowserKeeper::Lease {
  Lease(std::shared_ptr<BrowserKeeper> keeper, std::shared_ptr<Browser> browser)
      : keeper(std::move(keeper)), browser(std::move(browser)) {}
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  ~Lease() { keeper->Release(browser); }
  const std::shared_ptr<BrowserKeeper> keeper;
  const std::shared_ptr<Browser> browser;
};

std::shared_ptr<BrowserKeeper> BrowserKeeper::Create(Settings settings) {
  return std::shared_ptr<BrowserKeeper>(new BrowserKeeper(std::move(settings)));
}

BrowserKeeper& BrowserKeeper::Process() {
  // Never destroyed: at the process's end the browser sees its channel close and ends by itself,
  // and no static destructor waits for it.
  static auto* keeper = new std::shared_ptr<BrowserKeeper>(Create({}));
  return **keeper;
}

std::shared_ptr<Browser> BrowserKeeper::Acquire(std::string* error) {
  std::lock_guard life(lifeMutex_);
  std::shared_ptr<Browser> browser, ended;
  {
    std::lock_guard lock(mutex_);
    ++generation_;
    if (current_ && current_->alive()) {
      ++users_;
      browser = current_;
    } else {
      ended = std::move(current_);  // a dead one stays with its users until they let go
      users_ = 0;
    }
  }
  if (!browser) {
    ended.reset();
    std::string reason;
    browser = Browser::Start(settings_.binary.empty() ? ChromiumPath() : settings_.binary,
                             settings_.profile.empty() ? BrowserProfileFolder() : settings_.profile, weak_from_this(),
                             reason);
    if (!browser) {
      OutputDebugStringA(("browser: " + reason).c_str());
      if (error) *error = reason;
      return nullptr;
    }
    std::lock_guard lock(mutex_);
    current_ = browser;
    users_ = 1;
  }
  auto lease = std::make_shared<Lease>(shared_from_this(), browser);
  return std::shared_ptr<Browser>(lease, browser.get());
}

std::shared_ptr<Browser> BrowserKeeper::Running() {
  std::lock_guard lock(mutex_);
  return current_ && current_->alive() ? current_ : nullptr;
}

void BrowserKeeper::Release(const std::shared_ptr<Browser>& browser) {
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    if (browser != current_ || --users_ > 0) return;
    generation = ++generation_;
    // A browser that died has nothing to keep for a grace period: it goes with its last user, whose
    // copy ends it (and joins its reader) at once.
    if (!browser->alive()) {
      current_.reset();
      return;
    }
  }
  std::thread([weak = weak_from_this(), generation, grace = settings_.grace] {
    std::this_thread::sleep_for(grace);
    if (auto self = weak.lock()) self->EndAfterGrace(generation);
  }).detach();
}

void BrowserKeeper::EndAfterGrace(std::uint64_t generation) {
  std::lock_guard life(lifeMutex_);  // the next Acquire starts its browser once this one is gone
  std::shared_ptr<Browser> ending;
  {
    std::lock_guard lock(mutex_);
    if (generation != generation_ || users_ > 0) return;  // used again meanwhile
    ending = std::move(current_);
    ++generation_;
  }
  if (ending) ending->End();
}

bool BrowserKeeper::RestartAllowed() {
  std::lock_guard lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  const bool allowed = !lastUnexpectedEnd_ || now - *lastUnexpectedEnd_ >= settings_.restartWindow;
  lastUnexpectedEnd_ = now;
  return allowed;
}

}  // namespace platform::browser
