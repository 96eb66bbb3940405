// The browser object's one connection point (DWebBrowserEvents2) and the list of its sinks.
// Owner thread only.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/browser/web_browser_interfaces.h"
#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"

namespace platform::browser {

// The advised event receivers, by cookie.
struct EventSinks {
  std::vector<std::pair<DWORD, ComPtr<IDispatch>>> sinks;
  DWORD nextCookie = 1;

  // Calls Invoke(id) on every receiver advised when the call starts.
  void Fire(DISPID id, DISPPARAMS& params);
};

class ConnectionPoint : public ComObject<IConnectionPoint> {
 public:
  explicit ConnectionPoint(std::shared_ptr<EventSinks> sinks) : sinks_(std::move(sinks)) {}
  HRESULT GetConnectionInterface(IID* iid) override;
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT Unadvise(DWORD cookie) override;

 private:
  std::shared_ptr<EventSinks> sinks_;
};

}  // namespace platform::browser
