#include "platform/browser/page.h"

#include "platform/browser/bridge_script.h"
#include "platform/browser/error_picture.h"
#include "platform/browser/page_core.h"
#include "platform/kernel/debug_output.h"

namespace platform::browser {
namespace {

// The viewport: the control's rectangle, one device pixel per CSS pixel.
Json::Value metrics(int width, int height) {
  return JsonObject({{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}});
}

// Lossless frames, so the picture shows the page's exact colours.
const Json::Value kScreencast = JsonObject({{"format", "png"}, {"everyNthFrame", 1}});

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

Json::Value JsonObject(std::initializer_list<std::pair<const char*, Json::Value>> members) {
  Json::Value value(Json::objectValue);
  for (const auto& [name, member] : members) value[name] = member;
  return value;
}

void Page::Core::Deliver(std::function<void(PageEvents*)> deliver) {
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

bool Page::Core::Open(std::shared_ptr<Browser> next, std::string& error) {
  if (!next || !next->alive()) {
    error = "no browser";
    return false;
  }
  int viewWidth, viewHeight;
  {
    std::lock_guard lock(stateMutex);
    viewWidth = width;
    viewHeight = height;
  }
  DevToolsConnection& nextConnection = next->connection();
  Json::Value target = JsonObject({{"url", "about:blank"}});
  if (next->headlessShell()) {
    target["width"] = viewWidth;  // the shell's window is exactly the viewport
    target["height"] = viewHeight;
  } else {
    target["newWindow"] = true;  // a tab in a shared window would be hidden behind the others
  }
  Answer created = nextConnection.Call("Target.createTarget", target);
  if (!created.ok()) {
    error = "Target.createTarget: " + *created.error;
    return false;
  }
  browser = std::move(next);  // from here on, a failure closes the target
  targetId = created.result["targetId"].asString();
  session.clear();

  Answer attached = connection().Call("Target.attachToTarget", JsonObject({{"targetId", targetId}, {"flatten", true}}));
  if (!attached.ok()) {
    error = "Target.attachToTarget: " + *attached.error;
    return false;
  }
  session = attached.result["sessionId"].asString();
  std::weak_ptr<Core> weak = weak_from_this();
  connection().Route(session, [weak](const std::string& method, const Json::Value& params) {
    if (auto self = weak.lock()) self->OnEvent(method, params);
  });
  browser->AddEndListener([weak, ended = browser.get()] {
    auto self = weak.lock();
    if (!self) return;
    // Starting again replaces what the owner's calls use, so it happens on the owner thread.
    if (!self->options.post) return self->ShowError();
    self->options.post([weak, ended] {
      if (auto core = weak.lock()) core->Restart(ended);
    });
  });

  Json::Value documentRequests(Json::arrayValue);
  documentRequests.append(JsonObject({{"urlPattern", "*"}, {"resourceType", "Document"}, {"requestStage", "Request"}}));
  const std::pair<const char*, Json::Value> setup[] = {
      {"Page.enable", Json::objectValue},     // before any document: dialogs need an answer
      {"Runtime.enable", Json::objectValue},  // before the binding, or it is missing
      {"Network.enable", Json::objectValue},
      {"Inspector.enable", Json::objectValue},
      {"Fetch.enable", JsonObject({{"patterns", documentRequests}})},
      {"Runtime.addBinding", JsonObject({{"name", kBridgeBinding}})},
      {"Page.addScriptToEvaluateOnNewDocument", JsonObject({{"source", BridgeShim(options.externalNames)}})},
      {"Emulation.setDeviceMetricsOverride", metrics(viewWidth, viewHeight)},
      {"Page.startScreencast", kScreencast},
  };
  for (const auto& [method, params] : setup) {
    Answer answer = connection().Call(method, params, session);
    if (!answer.ok()) {
      error = std::string(method) + ": " + *answer.error;
      return false;
    }
  }
  return true;
}

void Page::Core::CaptureAfresh() {
  // A running screencast refuses a second start.
  Send("Page.stopScreencast");
  Send("Page.startScreencast", kScreencast, [weak = weak_from_this()](const Answer& answer) {
    // Refused while a navigation commits ("Not attached to an active page"): its load is the next
    // moment the page is attached for sure.
    if (auto self = weak.lock(); self && !answer.ok()) self->captureAtLoad = true;
  });
}

void Page::Core::Close() {
  if (!browser || targetId.empty()) return;
  if (!session.empty()) connection().Unroute(session);
  connection().Send("Target.closeTarget", JsonObject({{"targetId", targetId}}));
}

void Page::Core::Restart(const Browser* ended) {
  std::lock_guard deliver(deliverMutex);  // the Page cannot go meanwhile
  if (closed || browser.get() != ended) return;
  Close();
  // The old browser's reader has ended: its bookkeeping is ours to forget.
  targetId.clear();
  session.clear();
  captureAtLoad = false;
  topUrl.clear();
  contexts.clear();
  documents.clear();
  title.clear();
  std::string url;
  {
    std::lock_guard lock(stateMutex);
    topContext = 0;
    url = lastUrl;
  }
  std::string error;
  if (auto next = browser->Replacement(&error); next && Open(std::move(next), error)) {
    if (!url.empty()) Send("Page.navigate", JsonObject({{"url", url}}));
    return;
  }
  if (!error.empty()) OutputDebugStringA(("web browser: " + error).c_str());
  Close();  // a target the new browser made before it failed
  targetId.clear();
  session.clear();
  ShowError();
}

void Page::Core::ShowError() {
  int viewWidth, viewHeight;
  {
    std::lock_guard lock(stateMutex);
    viewWidth = width;
    viewHeight = height;
  }
  pictures.Keep(ErrorPicture(viewWidth, viewHeight));
  Deliver([](PageEvents* e) {
    if (e) e->OnNewPicture();
  });
}

std::unique_ptr<Page> Page::Create(std::shared_ptr<Browser> browser, PageOptions options, PageEvents* events,
                                   std::string& error) {
  auto core = std::make_shared<Core>();
  core->width = options.width;
  core->height = options.height;
  core->options = std::move(options);
  core->events = events;
  std::unique_ptr<Page> page(new Page(core));
  if (!core->Open(std::move(browser), error)) return nullptr;  // the page closes what was made
  return page;
}

Page::~Page() {
  std::lock_guard lock(core_->deliverMutex);  // waits for a handler running on another thread
  core_->events = nullptr;
  core_->closed = true;
  core_->Close();
}

void Page::Navigate(const std::string& url) {
  {
    std::lock_guard lock(core_->stateMutex);
    core_->lastUrl = url;
  }
  core_->Send("Page.navigate", JsonObject({{"url", url}}));
}

void Page::Resize(int width, int height) {
  {
    std::lock_guard lock(core_->stateMutex);
    core_->width = width;
    core_->height = height;
  }
  // Once the page has its new size (the answer), the screencast captures it afresh: after a size
  // change the screencast drops its next frame and sends another only when the page draws again,
  // which a static page may never do. Restarting it at once instead, before the size had taken
  // effect, could meet a navigation's commit, where the start is refused: the page then had no
  // screencast at all.
  core_->Send("Emulation.setDeviceMetricsOverride", metrics(width, height),
              [weak = std::weak_ptr<Core>(core_)](const Answer& answer) {
                if (auto self = weak.lock(); self && answer.ok()) self->CaptureAfresh();
              });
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
  arguments.append(JsonObject({{"value", objectName}}));
  arguments.append(JsonObject({{"value", method}}));
  arguments.append(JsonObject({{"value", values}}));
  core_->Send("Runtime.callFunctionOn",
              JsonObject({{"functionDeclaration", kCallGlobalMethod},
                          {"executionContextId", contextId},
                          {"arguments", arguments},
                          {"returnByValue", true}}),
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
  Json::Value params = JsonObject({{"expression", expression}, {"returnByValue", true}});
  {
    std::lock_guard lock(core_->stateMutex);
    if (core_->topContext != 0) params["contextId"] = core_->topContext;
  }
  core_->Send("Runtime.evaluate", params, [done](const Answer& answer) {
    if (!done) return;
    if (!answer.ok()) return done(answer);
    const Json::Value& details = answer.result["exceptionDetails"];
    if (!details.isNull()) return done(Answer{{}, details["exception"].get("description", details["text"]).asString()});
    done(Answer{answer.result["result"]["value"], std::nullopt});
  });
}

void Page::Mouse(const MouseInput& input, std::function<void(const Answer&)> done) {
  Json::Value params = JsonObject({{"type", mouseType(input.type)},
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
  Json::Value params = JsonObject({{"type", keyType(input.type)}, {"modifiers", input.modifiers}});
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
  core_->Send("Input.insertText", JsonObject({{"text", text}}), std::move(done));
}

std::shared_ptr<const Picture> Page::LatestPicture() { return core_->pictures.Latest(); }

const std::string& Page::targetId() const { return core_->targetId; }

}  // namespace platform::browser
