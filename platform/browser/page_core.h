// The state of a Page, shared with the reader thread's event routes and with deliveries waiting in
// the owner's queue (both hold it weakly).
//   page.cpp               opening the target, starting again in a new browser, the Page calls
//   page_core_events.cpp   the browser's events for the page, one handler each
// Reader-thread bookkeeping is touched only there (and by Restart, once that reader has ended);
// what the owner also reads is under `stateMutex`.
#pragma once

#include <json/json.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/browser/page.h"

namespace platform::browser {

struct Page::Core : std::enable_shared_from_this<Page::Core> {
  // Replaced only when the page starts again in a new browser.
  std::shared_ptr<Browser> browser;
  PageOptions options;
  std::string targetId;
  std::string session;
  PictureStore pictures;

  std::recursive_mutex deliverMutex;  // held while a handler runs; the page may be destroyed inside it
  PageEvents* events = nullptr;
  bool closed = false;  // the Page is gone (under deliverMutex)

  std::mutex stateMutex;
  int topContext = 0;   // the top document's default execution context; 0 while there is none
  std::string lastUrl;  // the top frame's address last asked for or reached: what a restart loads
  int width = 0;        // the viewport
  int height = 0;

  // Reader thread only.
  bool captureAtLoad = false;  // a CaptureAfresh was refused; the next load tries again
  std::string topUrl;
  struct ContextOwner {
    std::string frameId;
    std::string origin;
  };
  std::map<int, ContextOwner> contexts;  // default execution contexts -> their frame and origin
  struct DocumentRequest {
    std::string url;
    std::string frameId;
  };
  std::map<std::string, DocumentRequest> documents;  // network request id -> document
  std::string title;

  DevToolsConnection& connection() { return browser->connection(); }
  void Send(const std::string& method, Json::Value params = Json::objectValue,
            DevToolsConnection::AnswerHandler onAnswer = {}) {
    connection().Send(method, std::move(params), session, std::move(onAnswer));
  }

  // Runs `deliver(events)` on the owner thread; `events` is null once the page is gone.
  void Deliver(std::function<void(PageEvents*)> deliver);

  // page.cpp: makes and prepares the target in `next` (waits for the browser; never on its reader
  // thread); false with the reason in `error`.
  bool Open(std::shared_ptr<Browser> next, std::string& error);
  // Closes the target (if any) and stops hearing its events (its ids stay: the reader may still
  // be handling one of its events).
  void Close();
  // `ended` has died: on the owner thread (PageOptions::post), start again in its replacement and
  // load lastUrl, or show the error picture.
  void Restart(const Browser* ended);
  void ShowError();
  // Restarts the screencast, which sends the page's current picture at once.
  void CaptureAfresh();

  // page_core_events.cpp
  void OnEvent(const std::string& method, const Json::Value& p);
  void OnScreencastFrame(const Json::Value& p);
  void OnRequestPaused(const Json::Value& p);
  void OnFrameNavigated(const Json::Value& p);
  void OnDomContentEvent(const Json::Value& p);
  void OnLoadEvent(const Json::Value& p);
  void OnRequestWillBeSent(const Json::Value& p);
  void OnResponseReceived(const Json::Value& p);
  void OnLoadingFinished(const Json::Value& p);
  void OnLoadingFailed(const Json::Value& p);
  void OnWindowOpen(const Json::Value& p);
  void OnDialogOpening(const Json::Value& p);
  void OnDownloadWillBegin(const Json::Value& p);
  void OnBindingCalled(const Json::Value& p);
  void OnExceptionThrown(const Json::Value& p);
  void OnContextCreated(const Json::Value& p);
  void OnContextDestroyed(const Json::Value& p);
  void OnContextsCleared(const Json::Value& p);
  void OnTargetCrashed(const Json::Value& p);
  void AskTitle();
};

// A JSON object with these members.
Json::Value JsonObject(std::initializer_list<std::pair<const char*, Json::Value>> members);

}  // namespace platform::browser
