// CActiveXSite: the client site CActiveXUI gives its object. It answers the object's in-place
// questions for the control (the host window, the object's rectangle in it) and passes any other
// interface the object asks of its host to the control (QueryHostInterface). It also hears
// when the object's picture changes.
// Owner thread only; the control detaches itself (Detach) before it goes.
#pragma once

#include "platform/browser/ole_interfaces.h"
#include "platform/com/com_object.h"

namespace SkinUI {

class CActiveXUI;

class CActiveXSite : public platform::ComObject<IOleClientSite, IOleInPlaceSite, IAdviseSink> {
 public:
  explicit CActiveXSite(CActiveXUI* owner) : pOwner_(owner) {}
  void Detach() { pOwner_ = nullptr; }

  HRESULT QueryInterface(REFIID iid, void** object) override;
  // IOleClientSite
  HRESULT ShowObject() override { return S_OK; }
  HRESULT OnShowWindow(BOOL) override { return S_OK; }
  // IOleInPlaceSite
  HRESULT GetWindow(HWND* window) override;
  HRESULT CanInPlaceActivate() override;
  HRESULT OnInPlaceActivate() override;
  HRESULT OnUIActivate() override { return S_OK; }
  HRESULT GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                           LPRECT clip) override;
  HRESULT OnUIDeactivate(BOOL) override { return S_OK; }
  HRESULT OnInPlaceDeactivate() override { return S_OK; }
  HRESULT OnPosRectChange(LPCRECT) override { return S_OK; }
  // IAdviseSink: the object's picture changed.
  void OnViewChange(DWORD aspect, LONG index) override;

 private:
  CActiveXUI* pOwner_;
};

}  // namespace SkinUI
