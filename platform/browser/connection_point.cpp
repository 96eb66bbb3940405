/*
 * Keeps the advised DWebBrowserEvents2 receivers and delivers events to them: Advise stores a
 * sink's IDispatch under a new cookie in the shared EventSinks, Unadvise removes it by that
 * cookie, and Fire calls Invoke on a copy of the list.
 */
#include "platform/browser/connection_point.h"

#include <algorithm>

namespace platform::browser {

void EventSinks::Fire(DISPID id, DISPPARAMS& params) {
  // A receiver may unadvise (or advise another) inside its Invoke.
  auto receivers = sinks;
  for (auto& [cookie, sink] : receivers)
    sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = DIID_DWebBrowserEvents2;
  return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!sink || !cookie) return E_POINTER;
  *cookie = 0;
  ComPtr<IDispatch> receiver;
  if (FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(receiver.put()))) || !receiver)
    return CONNECT_E_CANNOTCONNECT;
  *cookie = sinks_->nextCookie++;
  sinks_->sinks.emplace_back(*cookie, std::move(receiver));
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
  auto& list = sinks_->sinks;
  auto it = std::find_if(list.begin(), list.end(), [cookie](const auto& entry) { return entry.first == cookie; });
  if (it == list.end()) return CONNECT_E_NOCONNECTION;
  list.erase(it);
  return S_OK;
}

}  // namespace platform::browser
