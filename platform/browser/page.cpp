#include "platform/browser/page.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/browser/bridge_script.h"

namespace platform::browser {
namespace {

Json::Value object(std::initializer_list<std::pair<const char*, Json::Value>> members) {
  Json::Value value(Json::objectValue);
  for (const auto& [name, member] : members) value[name] = member;
  return value;
}

std::string headerLines(const Json::Value& headers) {
  std::string lines;
  for (const auto& name : headers.getMemberNames()) lines += name + ": " + headers[name].asString() + "\r\n";
  return lines;
}

// The viewport: the control's rectangle, one device pixel per CSS pixel.
Json::Value metrics(int width, int height) {
  return object({{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}});
}

// Lossless frames, so the picture shows the page's exact colours.
const Json::Value kScreencast = object({{"format", "png"}, {"everyNthFrame", 1}});

const char* mouseType(MouseInput::Type type) {
  switch (type) {
    case MouseInput::Type::Moved: return "mouseMoved";
    case MouseInput::Type::Pressed: return "mousePressed";
    case MouseInput::Type::Released: return "mouseReleased";
    case MouseInput::Type::Wheel: return "mouseWheel";
  }
  return "mouseMoved";
}

const char* mouseButton(MouseInput::Button button) {
  switch (button) {
    case MouseInput::Button::None: return "none";
    case MouseInput::Button::Left: return "left";
    case MouseInput::Button::Middle: return "middle";
    case MouseInput::Button::Right: return "right";
  }
  return "none";
}

const char* keyType(KeyInput::Type type) {
  switch (type) {
    case KeyInput::Type::KeyDown: return "keyDown";
    case KeyInput::Type::RawKeyDown: return "rawKeyDown";
    case KeyInput::Type::Char: return "char";
    case KeyInput::Type::KeyUp: return "keyUp";
  }
  return "keyDown";
}

}  // namespace

// The page's state, shared with the reader thread's event routes and with deliveries waiting in
// the owner's queue (both hold it weakly). Reader-thread bookkeeping is touched only there;
// what the owner also reads is under `stateMutex`.
struct Page::Core : std::enable_shared_from_this<Page::Core> {
  std::shared_ptr<Browser> browser;
  PageOptions options;
  std::string targetId;
  std::string session;
  PictureStore pictures;

  std::recursive_mutex deliverMutex;  // held while a handler runs; the page may be destroyed inside it
  PageEvents* events = nullptr;

  std::mutex stateMutex;
  int topContext = 0;  // the top document's default execution context; 0 while there is none

  // Reader thread only.
  std::string topUrl;
  std::map<int, std::string> contextFrames;  // default execution contexts -> frame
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
  void Deliver(std::function<void(PageEvents*)> deliver) {
    auto run = [weak = weak_from_this(), deliver = std::move(deliver)] {
      auto self = weak.lock();
      if (!self) return;
      std::lock_guard lock(self->deliverMutex);
      deliver(self->events);
    };
    if (options.post)
      options.post(std::move(run));
    else
      run();
  }

  void OnEvent(const std::string& method, const Json::Value& p);
  void OnRequestPaused(const Json::Value& p);
  void OnBindingCalled(const Json::Value& p);
  void AskTitle();
};

void Page::Core::OnEvent(const std::string& method, const Json::Value& p) {
  if (method == "Page.screencastFrame") {
    pictures.Keep(p["data"].asString());
    Send("Page.screencastFrameAck", object({{"sessionId", p["sessionId"]}}));  // without it, frames stop
    Deliver([](PageEvents* e) { if (e) e->OnNewPicture(); });
  } else if (method == "Fetch.requestPaused") {
    OnRequestPaused(p);
  } else if (method == "Page.frameNavigated") {
    const Json::Value& frame = p["frame"];
    NavigationDone done;
    done.url = frame.isMember("unreachableUrl") ? frame["unreachableUrl"].asString() : frame["url"].asString();
    done.frameId = frame["id"].asString();
    done.topFrame = !frame.isMember("parentId");
    if (done.topFrame) topUrl = done.url;
    Deliver([done](PageEvents* e) { if (e) e->OnNavigateComplete(done); });
  } else if (method == "Page.domContentEventFired") {
    AskTitle();
  } else if (method == "Page.loadEventFired") {  // the top document only
    Deliver([url = topUrl](PageEvents* e) { if (e) e->OnDocumentComplete(url); });
    AskTitle();  // a script may have set it meanwhile
  } else if (method == "Network.requestWillBeSent") {
    if (p["type"].asString() == "Document")
      documents[p["requestId"].asString()] = {p["request"]["url"].asString(), p["frameId"].asString()};
  } else if (method == "Network.responseReceived") {
    auto it = documents.find(p["requestId"].asString());
    int status = p["response"]["status"].asInt();
    if (it != documents.end() && status >= 400) {
      NavigationFailure failure{it->second.url, it->second.frameId, it->second.frameId == targetId, status, {}};
      Deliver([failure](PageEvents* e) { if (e) e->OnNavigateError(failure); });
    }
  } else if (method == "Network.loadingFinished") {
    documents.erase(p["requestId"].asString());
  } else if (method == "Network.loadingFailed") {
    auto it = documents.find(p["requestId"].asString());
    if (it == documents.end()) return;
    std::string errorText = p["errorText"].asString();
    // Aborted: our own cancel, a download, or a newer navigation; none of them is an error.
    if (!p["canceled"].asBool() && errorText != "net::ERR_ABORTED") {
      NavigationFailure failure{it->second.url, it->second.frameId, it->second.frameId == targetId, 0, errorText};
      Deliver([failure](PageEvents* e) { if (e) e->OnNavigateError(failure); });
    }
    documents.erase(it);
  } else if (method == "Page.windowOpen") {
    NewWindowRequest request{p["url"].asString(), topUrl, p["windowName"].asString(),
                             p["userGesture"].asBool()};
    auto open = options.openNewWindow;
    Deliver([request, open](PageEvents* e) {
      bool cancel = false;
      if (e) e->OnNewWindow(request, cancel);
      if (!cancel && open) open(request.url);
    });
  } else if (method == "Page.javascriptDialogOpening") {
    // Nothing is shown: dialogs are dismissed at once (an unanswered one would stop the page's
    // script). A page that asks before unloading is let go.
    Send("Page.handleJavaScriptDialog", object({{"accept", p["type"].asString() == "beforeunload"}}));
  } else if (method == "Page.downloadWillBegin") {
    DownloadRequest download{p["url"].asString(), p["suggestedFilename"].asString()};
    Deliver([download](PageEvents* e) { if (e) e->OnDownload(download); });
  } else if (method == "Runtime.bindingCalled") {
    OnBindingCalled(p);
  } else if (method == "Runtime.exceptionThrown") {
    const Json::Value& details = p["exceptionDetails"];
    std::string message = details["exception"].get("description", details["text"]).asString();
    Deliver([message](PageEvents* e) { if (e) e->OnScriptError(message); });
  } else if (method == "Runtime.executionContextCreated") {
    const Json::Value& context = p["context"];
    if (!context["auxData"]["isDefault"].asBool()) return;
    std::string frameId = context["auxData"]["frameId"].asString();
    contextFrames[context["id"].asInt()] = frameId;
    if (frameId == targetId) {
      std::lock_guard lock(stateMutex);
      topContext = context["id"].asInt();
    }
  } else if (method == "Runtime.executionContextDestroyed") {
    int id = p["executionContextId"].asInt();
    contextFrames.erase(id);
    std::lock_guard lock(stateMutex);
    if (topContext == id) topContext = 0;
  } else if (method == "Runtime.executionContextsCleared") {
    contextFrames.clear();
    std::lock_guard lock(stateMutex);
    topContext = 0;
  } else if (method == "Inspector.targetCrashed") {
    Send("Page.reload");  // a renderer that died comes back with the same document
  }
}

void Page::Core::OnRequestPaused(const Json::Value& p) {
  const std::string requestId = p["requestId"].asString();
  if (p.isMember("redirectedRequestId")) {  // a redirect of a request already let through
    Send("Fetch.continueRequest", object({{"requestId", requestId}}));
    return;
  }
  const Json::Value& request = p["request"];
  NavigationRequest navigation{request["url"].asString(), p["frameId"].asString(), p["frameId"].asString() == targetId,
                               request["method"].asString(), headerLines(request["headers"]),
                               request["postData"].asString()};
  // The request waits in the browser until the owner has decided.
  Deliver([navigation, requestId, weak = weak_from_this()](PageEvents* e) {
    bool cancel = false;
    if (e) e->OnBeforeNavigate(navigation, cancel);
    auto self = weak.lock();
    if (!self) return;
    if (cancel)
      self->Send("Fetch.failRequest", object({{"requestId", requestId}, {"errorReason", "Aborted"}}));
    else
      self->Send("Fetch.continueRequest", object({{"requestId", requestId}}));
  });
}

void Page::Core::OnBindingCalled(const Json::Value& p) {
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
  auto frame = contextFrames.find(call.contextId);
  call.topFrame = frame != contextFrames.end() && frame->second == targetId;
  Deliver([call](PageEvents* e) { if (e) e->OnExternalCall(call); });
}

// The browser reports title changes late (when the target is next listed), so the page is asked.
void Page::Core::AskTitle() {
  Send("Runtime.evaluate", object({{"expression", "document.title"}, {"returnByValue", true}}),
       [weak = weak_from_this()](const Answer& answer) {
         auto self = weak.lock();
         if (!self || !answer.ok()) return;
         std::string newTitle = answer.result["result"]["value"].asString();
         if (newTitle == self->title) return;
         self->title = newTitle;
         self->Deliver([newTitle](PageEvents* e) { if (e) e->OnTitleChange(newTitle); });
       });
}

std::unique_ptr<Page> Page::Create(std::shared_ptr<Browser> browser, PageOptions options, PageEvents* events,
                                   std::string& error) {
  if (!browser || !browser->alive()) {
    error = "no browser";
    return nullptr;
  }
  DevToolsConnection& connection = browser->connection();
  Json::Value target = object({{"url", "about:blank"}});
  if (browser->headlessShell()) {
    target["width"] = options.width;  // the shell's window is exactly the viewport
    target["height"] = options.height;
  } else {
    target["newWindow"] = true;  // a tab in a shared window would be hidden behind the others
  }
  Answer created = connection.Call("Target.createTarget", target);
  if (!created.ok()) {
    error = "Target.createTarget: " + *created.error;
    return nullptr;
  }
  auto core = std::make_shared<Core>();
  core->browser = browser;
  core->options = std::move(options);
  core->events = events;
  core->targetId = created.result["targetId"].asString();
  std::unique_ptr<Page> page(new Page(core));  // from here on, failing closes the target

  Answer attached =
      connection.Call("Target.attachToTarget", object({{"targetId", core->targetId}, {"flatten", true}}));
  if (!attached.ok()) {
    error = "Target.attachToTarget: " + *attached.error;
    return nullptr;
  }
  core->session = attached.result["sessionId"].asString();
  std::weak_ptr<Core> weak = core;
  connection.Route(core->session, [weak](const std::string& method, const Json::Value& params) {
    if (auto self = weak.lock()) self->OnEvent(method, params);
  });

  Json::Value documents(Json::arrayValue);
  documents.append(object({{"urlPattern", "*"}, {"resourceType", "Document"}, {"requestStage", "Request"}}));
  const std::pair<const char*, Json::Value> setup[] = {
      {"Page.enable", Json::objectValue},  // before any document: dialogs need an answer
      {"Runtime.enable", Json::objectValue},  // before the binding, or it is missing
      {"Network.enable", Json::objectValue},
      {"Inspector.enable", Json::objectValue},
      {"Fetch.enable", object({{"patterns", documents}})},
      {"Runtime.addBinding", object({{"name", kBridgeBinding}})},
      {"Page.addScriptToEvaluateOnNewDocument", object({{"source", BridgeShim(core->options.externalNames)}})},
      {"Emulation.setDeviceMetricsOverride", metrics(core->options.width, core->options.height)},
      {"Page.startScreencast", kScreencast},
  };
  for (const auto& [method, params] : setup) {
    Answer answer = connection.Call(method, params, core->session);
    if (!answer.ok()) {
      error = std::string(method) + ": " + *answer.error;
      return nullptr;
    }
  }
  return page;
}

Page::~Page() {
  {
    std::lock_guard lock(core_->deliverMutex);  // waits for a handler running on another thread
    core_->events = nullptr;
  }
  DevToolsConnection& connection = core_->connection();
  if (!core_->session.empty()) connection.Unroute(core_->session);
  connection.Send("Target.closeTarget", object({{"targetId", core_->targetId}}));
}

void Page::Navigate(const std::string& url) { core_->Send("Page.navigate", object({{"url", url}})); }

void Page::Resize(int width, int height) {
  core_->Send("Emulation.setDeviceMetricsOverride", metrics(width, height));
  // A static page may send no frame after a resize; a new screencast starts with one.
  core_->Send("Page.stopScreencast");
  core_->Send("Page.startScreencast", kScreencast);
}

void Page::CallGlobalMethod(int contextId, const std::string& objectName, const std::string& method,
                            const std::vector<std::string>& args, std::function<void(ScriptCall)> done) {
  if (contextId == 0) {
    std::lock_guard lock(core_->stateMutex);
    contextId = core_->topContext;
  }
  if (contextId == 0) {
    if (done) done(ScriptCall::NoDocument);
    return;
  }
  Json::Value values(Json::arrayValue);
  for (const auto& arg : args) values.append(arg);
  Json::Value arguments(Json::arrayValue);
  arguments.append(object({{"value", objectName}}));
  arguments.append(object({{"value", method}}));
  arguments.append(object({{"value", values}}));
  core_->Send("Runtime.callFunctionOn",
              object({{"functionDeclaration", kCallGlobalMethod}, {"executionContextId", contextId},
                      {"arguments", arguments}, {"returnByValue", true}}),
              [done](const Answer& answer) {
                if (!done) return;
                if (!answer.ok()) return done(ScriptCall::NoDocument);  // the document has gone
                if (answer.result.isMember("exceptionDetails")) return done(ScriptCall::Threw);
                switch (answer.result["result"]["value"].asInt()) {
                  case 0: return done(ScriptCall::Called);
                  case 1: return done(ScriptCall::NoObject);
                  default: return done(ScriptCall::NoFunction);
                }
              });
}

void Page::Evaluate(const std::string& expression, std::function<void(const Answer&)> done) {
  Json::Value params = object({{"expression", expression}, {"returnByValue", true}});
  {
    std::lock_guard lock(core_->stateMutex);
    if (core_->topContext != 0) params["contextId"] = core_->topContext;
  }
  core_->Send("Runtime.evaluate", params, [done](const Answer& answer) {
    if (!done) return;
    if (!answer.ok()) return done(answer);
    const Json::Value& details = answer.result["exceptionDetails"];
    if (!details.isNull())
      return done(Answer{{}, details["exception"].get("description", details["text"]).asString()});
    done(Answer{answer.result["result"]["value"], std::nullopt});
  });
}

void Page::Mouse(const MouseInput& input, std::function<void(const Answer&)> done) {
  Json::Value params = object({{"type", mouseType(input.type)},
                               {"x", input.x},
                               {"y", input.y},
                               {"button", mouseButton(input.button)},
                               {"clickCount", input.clickCount},
                               {"modifiers", input.modifiers}});
  if (input.type == MouseInput::Type::Wheel) {
    params["deltaX"] = input.deltaX;
    params["deltaY"] = input.deltaY;
  }
  core_->Send("Input.dispatchMouseEvent", params, std::move(done));
}

void Page::Key(const KeyInput& input, std::function<void(const Answer&)> done) {
  Json::Value params = object({{"type", keyType(input.type)}, {"modifiers", input.modifiers}});
  if (!input.key.empty()) params["key"] = input.key;
  if (!input.code.empty()) params["code"] = input.code;
  if (!input.text.empty()) {
    params["text"] = input.text;
    params["unmodifiedText"] = input.text;
  }
  if (input.virtualKey != 0) params["windowsVirtualKeyCode"] = input.virtualKey;
  core_->Send("Input.dispatchKeyEvent", params, std::move(done));
}

void Page::InsertText(const std::string& text, std::function<void(const Answer&)> done) {
  core_->Send("Input.insertText", object({{"text", text}}), std::move(done));
}

std::shared_ptr<const Picture> Page::LatestPicture() { return core_->pictures.Latest(); }

const std::string& Page::targetId() const { return core_->targetId; }

}  // namespace platform::browser
