// One page of the headless browser: the protocol engine under the platform's web browser object.
//
// A page is one browser target sized to a rectangle. It navigates, tells its owner what happens
// (PageEvents, delivered through PageOptions::post), gives its pages a window.external bridge,
// lets the host call the page's global objects, dismisses script dialogs, refuses downloads (it
// reports them), keeps the latest picture of the page and takes mouse and key input. When its
// browser dies, the page starts again in the browser's replacement (Browser::Replacement) and
// loads its address again, keeping its last picture meanwhile; without a replacement it shows the
// error picture (error_picture.h).
// Threading: create, use and destroy it on its owner thread; the answers of Evaluate and
// CallGlobalMethod arrive on the browser's reader thread (so the owner may wait for them).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/browser/browser.h"
#include "platform/browser/page_events.h"
#include "platform/browser/picture_store.h"

namespace platform::browser {

struct PageOptions {
  int width = 800;
  int height = 600;
  // The functions window.external offers the page.
  std::vector<std::string> externalNames;
  // Runs one event delivery on the owner thread, e.g. by posting it to that thread's message
  // queue. Empty: deliveries run at once on the browser's reader thread, and a page whose browser
  // dies shows the error picture (it starts again only on its owner thread).
  std::function<void(std::function<void()>)> post;
  // Receives the address of a new window that was not cancelled (e.g. to open it in the
  // system's browser). Empty: such windows are dropped. Runs where the events run.
  std::function<void(const std::string& url)> openNewWindow;
};

enum class ScriptCall {
  Called,      // the function ran
  Threw,       // the function ran and threw
  NoObject,    // the global is missing or not an object
  NoFunction,  // the object has no such function
  NoDocument,  // there is no such document (any more)
};

// Protocol modifier bits for input.
enum Modifier : int { kAlt = 1, kControl = 2, kMeta = 4, kShift = 8 };

struct MouseInput {
  enum class Type { Moved, Pressed, Released, Wheel };
  enum class Button { None, Left, Middle, Right };
  Type type = Type::Moved;
  int x = 0;
  int y = 0;
  Button button = Button::None;
  int clickCount = 0;
  int modifiers = 0;
  double deltaX = 0;  // wheel only
  double deltaY = 0;
};

struct KeyInput {
  enum class Type { KeyDown, RawKeyDown, Char, KeyUp };
  Type type = Type::KeyDown;
  std::string key;   // DOM key value ("a", "Tab"); KeyNameOf (key_names.h) names virtual keys
  std::string code;  // DOM code ("KeyA", "Tab")
  std::string text;  // the text a key down or char produces, if any
  int virtualKey = 0;
  int modifiers = 0;
};

class Page {
 public:
  // Creates the target and prepares it (waits for the browser; never call on its reader thread).
  // `events` may be null; it must outlive the page. Null, with the reason in `error`, on failure.
  static std::unique_ptr<Page> Create(std::shared_ptr<Browser> browser, PageOptions options, PageEvents* events,
                                      std::string& error);
  ~Page();  // no event is delivered once this returns; the target is closed
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  // Loads an address in the top frame; a later call replaces an earlier one still under way.
  void Navigate(const std::string& url);
  void Resize(int width, int height);

  // Calls window[object][method](...args) in a document: `contextId` from an ExternalCall, or 0
  // for the current top document. `done` (optional) runs on the reader thread.
  void CallGlobalMethod(int contextId, const std::string& object, const std::string& method,
                        const std::vector<std::string>& args, std::function<void(ScriptCall)> done = {});
  // Evaluates an expression in the current top document; the answer's result is the value
  // (returned by value), its error the protocol error or the exception's description. `done`
  // (optional) runs on the reader thread.
  void Evaluate(const std::string& expression, std::function<void(const Answer&)> done = {});

  // Input travels to the page apart from script: an Evaluate sent after it may run before the
  // page has handled it. `done` (optional, on the reader thread) runs once the page has handled
  // the input (or with the error why it could not).
  void Mouse(const MouseInput& input, std::function<void(const Answer&)> done = {});
  void Key(const KeyInput& input, std::function<void(const Answer&)> done = {});
  void InsertText(const std::string& text, std::function<void(const Answer&)> done = {});

  // The newest picture of the page; null before the first one.
  std::shared_ptr<const Picture> LatestPicture();

  const std::string& targetId() const;

  struct Core;

 private:
  explicit Page(std::shared_ptr<Core> core) : core_(std::move(core)) {}
  std::shared_ptr<Core> core_;
};

}  // namespace platform::browser
