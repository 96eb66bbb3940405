#include "ui/control/activex_site.h"

#include "ui/control/activex.h"
#include "ui/core/window_manager.h"

namespace SkinUI {

HRESULT CActiveXSite::QueryInterface(REFIID iid, void** object) {
  HRESULT result = ComObject::QueryInterface(iid, object);
  if (result == S_OK || !pOwner_ || !object) return result;
  return pOwner_->QueryHostInterface(iid, object);
}

HRESULT CActiveXSite::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = nullptr;
  if (!pOwner_) return E_FAIL;
  *window = pOwner_->hwndHost_;
  if (!*window && pOwner_->GetManager()) *window = pOwner_->GetManager()->GetPaintWindow();
  return *window ? S_OK : E_FAIL;
}

HRESULT CActiveXSite::CanInPlaceActivate() { return pOwner_ && pOwner_->GetManager() ? S_OK : S_FALSE; }

HRESULT CActiveXSite::OnInPlaceActivate() {
  // The object activates with a window of its own: it gets a host window to live in.
  if (!pOwner_) return E_FAIL;
  return pOwner_->CreateHostWindow() ? S_OK : E_FAIL;
}

HRESULT CActiveXSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                       LPRECT clip) {
  if (frame) *frame = nullptr;
  if (document) *document = nullptr;
  if (!pOwner_) return E_FAIL;
  // The host window covers the control, so the object fills the host window.
  const RECT& rc = pOwner_->GetPos();
  const RECT inHost{0, 0, rc.right - rc.left, rc.bottom - rc.top};
  if (position) *position = inHost;
  if (clip) *clip = inHost;
  return S_OK;
}

void CActiveXSite::OnViewChange(DWORD, LONG) {
  if (pOwner_) pOwner_->bViewChanged_ = true;
}

}  // namespace SkinUI
