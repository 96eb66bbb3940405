// PageScriptObject: one of the page's global script objects (window.<name>), reached through the
// browser's current document and its script window, for calling its functions with one text.
// Owns its reference. Used on the thread of the browser's window.
#pragma once

#include <string>
#include <string_view>

#include "platform/browser/web_browser_interfaces.h"
#include "platform/com/com_ptr.h"

namespace web_bridge {

class PageScriptObject {
 public:
  // window.<name> of the browser's current page; empty when there is no browser, no document,
  // no such property, or the property is not an object.
  static PageScriptObject Global(IWebBrowser2* browser, const wchar_t* name);

  explicit operator bool() const { return static_cast<bool>(object_); }

  // Calls the object's function `method` with `text` (narrow, converted to wide as the
  // system's code page) and discards the result. False, with nothing called, when the object
  // has no such member (its name lookup fails).
  bool CallWithText(const wchar_t* method, const std::string& text) const;

 private:
  platform::ComPtr<IDispatch> object_;
};

}  // namespace web_bridge
