// The browser's events for one page, on the connection's reader thread: one handler per protocol
// event, found in one table.
#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/browser/bridge_script.h"
#include "platform/browser/page_core.h"

namespace platform::browser {
namespace {

// Turns the request's header object into NavigationRequest's form, one "Name: value\r\n" line per
// member; a missing or empty header object gives an empty string.
std::string headerLines(const Json::Value& headers) {
  std::string lines;
  for (const auto& name : headers.getMemberNames()) lines += name + ": " + headers[name].asString() + "\r\n";
  return lines;
}

using Handler = void (Page::Core::*)(const Json::Value&);

// Keys are views of string literals, so they stay valid for the whole program. Events not listed
// here are dropped by OnEvent, so a new handler needs both a declaration in Page::Core and an
// entry here.
const std::unordered_map<std::string_view, Handler> kHandlers = {
    {"Page.screencastFrame", &Page::Core::OnScreencastFrame},
    {"Fetch.requestPaused", &Page::Core::OnRequestPaused},
    {"Page.frameNavigated", &Page::Core::OnFrameNavigated},
    {"Page.domContentEventFired", &Page::Core::OnDomContentEvent},
    {"Page.loadEventFired", &Page::Core::OnLoadEvent},
    {"Network.requestWillBeSent", &Page::Core::OnRequestWillBeSent},
    {"Network.responseReceived", &Page::Core::OnResponseReceived},
    {"Network.loadingFinished", &Page::Core::OnLoadingFinished},
    {"Network.loadingFailed", &Page::Core::OnLoadingFailed},
    {"Page.windowOpen", &Page::Core::OnWindowOpen},
    {"Page.javascriptDialogOpening", &Page::Core::OnDialogOpening},
    {"Page.downloadWillBegin", &Page::Core::OnDownloadWillBegin},
    {"Runtime.bindingCalled", &Page::Core::OnBindingCalled},
    {"Runtime.exceptionThrown", &Page::Core::OnExceptionThrown},
    {"Runtime.executionContextCreated", &Page::Core::OnContextCreated},
    {"Runtime.executionContextDestroyed", &Page::Core::OnContextDestroyed},
    {"Runtime.executionContextsCleared", &Page::Core::OnContextsCleared},
    {"Inspector.targetCrashed", &Page::Core::OnTargetCrashed},
};

}  // namespace

// The std::string converts to a string_view for the lookup; the handler then runs through its
// member pointer on this core.
void Page::Core::OnEvent(const std::string& method, const Json::Value& p) {
  const auto handler = kHandlers.find(method);
  if (handler != kHandlers.end()) (this->*handler->second)(p);
}

// Only the base64 text is kept here; decoding waits until someone asks PictureStore for the latest
// picture. The acknowledgement goes out before the owner hears of the frame, so the stream does
// not depend on how fast the owner is.
void Page::Core::OnScreencastFrame(const Json::Value& p) {
  pictures.Keep(p["data"].asString());
  Send("Page.screencastFrameAck", JsonObject({{"sessionId", p["sessionId"]}}));  // without it, frames stop
  Deliver([](PageEvents* e) {
    if (e) e->OnNewPicture();
  });
}

void Page::Core::OnRequestPaused(const Json::Value& p) {
  const std::string requestId = p["requestId"].asString();
  // The owner already decided on the first request of the chain, so a redirect is let through
  // without asking again.
  if (p.isMember("redirectedRequestId")) {  // a redirect of a request already let through
    Send("Fetch.continueRequest", JsonObject({{"requestId", requestId}}));
    return;
  }
  const Json::Value& request = p["request"];
  // A frame counts as the top one when its id equals targetId.
  NavigationRequest navigation{request["url"].asString(),           p["frameId"].asString(),
                               p["frameId"].asString() == targetId, request["method"].asString(),
                               headerLines(request["headers"]),     request["postData"].asString()};
  // The request waits in the browser until the owner has decided.
  Deliver([navigation, requestId, weak = weak_from_this()](PageEvents* e) {
    // cancel stays false when the page is gone, so the request is then continued, as long as the
    // core still exists.
    bool cancel = false;
    if (e) e->OnBeforeNavigate(navigation, cancel);
    // Locked only after the handler returns, because the handler may destroy the page; if the core
    // is gone, the paused request gets no answer from here.
    auto self = weak.lock();
    if (!self) return;
    if (cancel)
      self->Send("Fetch.failRequest", JsonObject({{"requestId", requestId}, {"errorReason", "Aborted"}}));
    else
      self->Send("Fetch.continueRequest", JsonObject({{"requestId", requestId}}));
  });
}

void Page::Core::OnFrameNavigated(const Json::Value& p) {
  const Json::Value& frame = p["frame"];
  NavigationDone done;
  // For an error page the frame carries unreachableUrl, and the owner is told that address rather
  // than the error page's own.
  done.url = frame.isMember("unreachableUrl") ? frame["unreachableUrl"].asString() : frame["url"].asString();
  done.frameId = frame["id"].asString();
  // Only the top frame has no parentId. topUrl is reader-thread state; lastUrl is also read by the
  // owner for a restart, hence the lock.
  done.topFrame = !frame.isMember("parentId");
  if (done.topFrame) {
    topUrl = done.url;
    std::lock_guard lock(stateMutex);
    lastUrl = done.url;
  }
  Deliver([done](PageEvents* e) {
    if (e) e->OnNavigateComplete(done);
  });
}

void Page::Core::OnDomContentEvent(const Json::Value&) { AskTitle(); }

void Page::Core::OnLoadEvent(const Json::Value&) {  // the top document only
  // The flag is cleared before CaptureAfresh runs, so if that call sets it again it stays set for
  // the next load.
  if (std::exchange(captureAtLoad, false)) CaptureAfresh();
  // topUrl is copied now; it may change before the owner runs this delivery.
  Deliver([url = topUrl](PageEvents* e) {
    if (e) e->OnDocumentComplete(url);
  });
  AskTitle();  // a script may have set it meanwhile
}

void Page::Core::OnRequestWillBeSent(const Json::Value& p) {
  // Only document requests are tracked, keyed by request id; a second event with the same id
  // replaces the entry.
  if (p["type"].asString() == "Document")
    documents[p["requestId"].asString()] = {p["request"]["url"].asString(), p["frameId"].asString()};
}

void Page::Core::OnResponseReceived(const Json::Value& p) {
  auto it = documents.find(p["requestId"].asString());
  const int status = p["response"]["status"].asInt();
  // Only tracked documents with an HTTP error count: a 404 gives httpStatus 404 and an empty
  // errorText. The entry stays until loading finishes or fails.
  if (it == documents.end() || status < 400) return;
  NavigationFailure failure{it->second.url, it->second.frameId, it->second.frameId == targetId, status, {}};
  Deliver([failure](PageEvents* e) {
    if (e) e->OnNavigateError(failure);
  });
}

// Erasing an id that was never tracked does nothing.
void Page::Core::OnLoadingFinished(const Json::Value& p) { documents.erase(p["requestId"].asString()); }

void Page::Core::OnLoadingFailed(const Json::Value& p) {
  auto it = documents.find(p["requestId"].asString());
  if (it == documents.end()) return;
  const std::string errorText = p["errorText"].asString();
  // Aborted: our own cancel, a download, or a newer navigation; none of them is an error.
  if (!p["canceled"].asBool() && errorText != "net::ERR_ABORTED") {
    // A network failure carries httpStatus 0 and the browser's error text.
    NavigationFailure failure{it->second.url, it->second.frameId, it->second.frameId == targetId, 0, errorText};
    Deliver([failure](PageEvents* e) {
      if (e) e->OnNavigateError(failure);
    });
  }
  // Erased whether or not it was reported.
  documents.erase(it);
}

void Page::Core::OnWindowOpen(const Json::Value& p) {
  // contextUrl is the top frame's address, whichever frame asked.
  NewWindowRequest request{p["url"].asString(), topUrl, p["windowName"].asString(), p["userGesture"].asBool()};
  // When the page is gone, cancel stays false and the address is still handed to openNewWindow if
  // one was given.
  Deliver([request, open = options.openNewWindow](PageEvents* e) {
    bool cancel = false;
    if (e) e->OnNewWindow(request, cancel);
    if (!cancel && open) open(request.url);
  });
}

void Page::Core::OnDialogOpening(const Json::Value& p) {
  // Nothing is shown: dialogs are dismissed at once (an unanswered one would stop the page's
  // script). A page that asks before unloading is let go.
  Send("Page.handleJavaScriptDialog", JsonObject({{"accept", p["type"].asString() == "beforeunload"}}));
}

void Page::Core::OnDownloadWillBegin(const Json::Value& p) {
  DownloadRequest download{p["url"].asString(), p["suggestedFilename"].asString()};
  Deliver([download](PageEvents* e) {
    if (e) e->OnDownload(download);
  });
}

void Page::Core::OnBindingCalled(const Json::Value& p) {
  // Every check below drops the call silently: wrong binding, payload that is not a JSON object,
  // non-string name, non-array args, a name not in externalNames, or any non-string argument. For
  // example, {"name":"foo","args":["1",2]} is dropped because of the 2.
  if (p["name"].asString() != kBridgeBinding) return;
  Json::Value payload;
  Json::CharReaderBuilder builder;
  std::string errors;
  const std::string text = p["payload"].asString();
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  if (!reader->parse(text.data(), text.data() + text.size(), &payload, &errors) || !payload.isObject()) return;
  ExternalCall call;
  const Json::Value& name = payload["name"];
  const Json::Value& args = payload["args"];
  if (!name.isString() || !args.isArray()) return;
  call.name = name.asString();
  if (std::find(options.externalNames.begin(), options.externalNames.end(), call.name) == options.externalNames.end())
    return;
  for (const auto& arg : args) {
    if (!arg.isString()) return;
    call.args.push_back(arg.asString());
  }
  call.contextId = p["executionContextId"].asInt();
  // What the browser said of the calling context when it made it, not what the page says now.
  if (auto context = contexts.find(call.contextId); context != contexts.end()) {
    call.topFrame = context->second.frameId == targetId;
    call.origin = context->second.origin;
  }
  Deliver([call](PageEvents* e) {
    if (e) e->OnExternalCall(call);
  });
}

void Page::Core::OnExceptionThrown(const Json::Value& p) {
  const Json::Value& details = p["exceptionDetails"];
  // The exception's description when it has one, else the details' text.
  std::string message = details["exception"].get("description", details["text"]).asString();
  Deliver([message](PageEvents* e) {
    if (e) e->OnScriptError(message);
  });
}

void Page::Core::OnContextCreated(const Json::Value& p) {
  const Json::Value& context = p["context"];
  // Only default contexts are recorded; isolated worlds and others are ignored.
  if (!context["auxData"]["isDefault"].asBool()) return;
  const std::string frameId = context["auxData"]["frameId"].asString();
  contexts[context["id"].asInt()] = {frameId, context["origin"].asString()};
  // Subframe contexts are recorded for bridge calls, but only the target's own frame sets
  // topContext.
  if (frameId != targetId) return;
  std::lock_guard lock(stateMutex);
  topContext = context["id"].asInt();
}

void Page::Core::OnContextDestroyed(const Json::Value& p) {
  const int id = p["executionContextId"].asInt();
  contexts.erase(id);
  std::lock_guard lock(stateMutex);
  // topContext is cleared only when the destroyed context was the top one.
  if (topContext == id) topContext = 0;
}

void Page::Core::OnContextsCleared(const Json::Value&) {
  contexts.clear();
  std::lock_guard lock(stateMutex);
  topContext = 0;
}

void Page::Core::OnTargetCrashed(const Json::Value&) {
  Send("Page.reload");  // a renderer that died comes back with the same document
}

// The browser reports title changes late (when the target is next listed), so the page is asked.
void Page::Core::AskTitle() {
  Send("Runtime.evaluate", JsonObject({{"expression", "document.title"}, {"returnByValue", true}}),
       [weak = weak_from_this()](const Answer& answer) {
         auto self = weak.lock();
         if (!self || !answer.ok()) return;
         std::string newTitle = answer.result["result"]["value"].asString();
         // Compared with the last title delivered, so repeated asks (DOMContentLoaded, then load)
         // report each change once.
         if (newTitle == self->title) return;
         self->title = newTitle;
         self->Deliver([newTitle](PageEvents* e) {
           if (e) e->OnTitleChange(newTitle);
         });
       });
}

}  // namespace platform::browser
