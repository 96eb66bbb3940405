// A moniker that names a web address, and an empty bind context: what a download manager is
// handed for a download the page started. Any thread.
#pragma once

#include <string>

#include "platform/browser/web_browser_interfaces.h"
#include "platform/com/com_object.h"

namespace platform::browser {

class UrlMoniker : public ComObject<IMoniker> {
 public:
  explicit UrlMoniker(std::wstring url) : url_(std::move(url)) {}
  HRESULT GetDisplayName(IBindCtx* context, IMoniker* left, LPOLESTR* name) override;

 private:
  std::wstring url_;
};

class BindContext : public ComObject<IBindCtx> {};

}  // namespace platform::browser
