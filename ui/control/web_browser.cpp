/*
 * Hosts the platform browser object and sits between it and one CWebBrowserEventHandler.
 * DoCreateControl runs after CActiveXUI has created the object: it registers the accelerator,
 * takes IWebBrowser2, may navigate home, then connects the event sink. ReleaseControl undoes these
 * steps before the base releases the object. Events arrive through Invoke and RelayEvent, and
 * document host questions through the IDocHostUIHandler methods; both forward to the handler when
 * one is set and give fixed answers otherwise. QueryHostInterface and QueryInterface hand out this
 * same object for every interface.
 */
#include "ui/control/web_browser.h"

#include "platform/com/com_object.h"
#include "platform/window/window.h"
#include "ui/core/window_manager.h"

namespace SkinUI {

// Hands the downloads a page starts to the control's handler (nothing is downloaded otherwise).
class CWebBrowserUI::DownloadManager : public platform::ComObject<IDownloadManager> {
 public:
  // The owner is a plain pointer, and its handler is read at each call, so a handler set after the
  // page asked for the manager is still used.
  explicit DownloadManager(CWebBrowserUI* owner) : pOwner_(owner) {}
  HRESULT Download(IMoniker* pmk, IBindCtx* pbc, DWORD dwBindVerb, LONG grfBINDF, BINDINFO* pBindInfo,
                   LPCOLESTR pszHeaders, LPCOLESTR pszRedir, UINT uiCP) override {
    CWebBrowserEventHandler* handler = pOwner_->pWebBrowserEventHandler_;
    if (!handler) return S_OK;
    return handler->Download(pmk, pbc, dwBindVerb, grfBINDF, pBindInfo, pszHeaders, pszRedir, uiCP);
  }

 private:
  CWebBrowserUI* pOwner_;
};

// Set before creation so that CActiveXUI creates the browser object.
CWebBrowserUI::CWebBrowserUI() { clsid_ = CLSID_WebBrowser; }

// Disconnects and unregisters before the base releases the object.
CWebBrowserUI::~CWebBrowserUI() { CWebBrowserUI::ReleaseControl(); }

std::wstring_view CWebBrowserUI::GetClass() const { return L"WebBrowser"; }

void CWebBrowserUI::Navigate2(LPCWSTR url) {
  // There is no object before DoCreateControl or after ReleaseControl.
  if (!pWebBrowser2_ || !url) return;
  VARIANT address;
  VariantInit(&address);
  address.vt = VT_BSTR;
  address.bstrVal = SysAllocString(url);
  pWebBrowser2_->Navigate2(&address, nullptr, nullptr, nullptr, nullptr);
  // Frees the BSTR allocated two lines above.
  VariantClear(&address);
}

void CWebBrowserUI::SetEventHandler(CWebBrowserEventHandler* handler) {
  // A handler, once set, cannot be cleared this way.
  if (!handler || handler == pWebBrowserEventHandler_) return;
  pWebBrowserEventHandler_ = handler;
}

void CWebBrowserUI::SetAttribute(std::wstring_view name, std::wstring_view value) {
  if (name == L"homepage")
    sHomePage_ = value;
  else if (name == L"autonavi")
    bAutoNavi_ = value == L"true";
  else
    CActiveXUI::SetAttribute(name, value);
}

bool CWebBrowserUI::DoCreateControl() {
  if (!CActiveXUI::DoCreateControl()) return false;
  // Registered only after creation succeeded; ReleaseControl unregisters it.
  pManager_->AddTranslateAccelerator(this);
  // The result is not checked: on failure pWebBrowser2_ stays null, and Navigate2 and IsOwnBrowser
  // then do nothing.
  GetControl(IID_IWebBrowser2, reinterpret_cast<void**>(pWebBrowser2_.put()));
  if (bAutoNavi_ && !sHomePage_.empty()) Navigate2(sHomePage_.c_str());
  Connect();
  return true;
}

void CWebBrowserUI::ReleaseControl() {
  // Unadvise needs the connection point, so this runs while the object is still alive.
  Disconnect();
  if (pManager_) pManager_->RemoveTranslateAccelerator(this);
  pWebBrowser2_.reset();
  CActiveXUI::ReleaseControl();
}

void CWebBrowserUI::Connect() {
  platform::ComPtr<IConnectionPointContainer> container;
  // Without a container or connection point no events are relayed, and Disconnect has nothing to
  // undo.
  if (FAILED(GetControl(IID_IConnectionPointContainer, reinterpret_cast<void**>(container.put()))) || !container)
    return;
  if (FAILED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, pConnectionPoint_.put())) || !pConnectionPoint_)
    return;
  // On a failed Advise the point is dropped, so Disconnect never calls Unadvise with a cookie it
  // never got.
  if (FAILED(pConnectionPoint_->Advise(static_cast<IDispatch*>(this), &dwCookie_))) pConnectionPoint_.reset();
}

void CWebBrowserUI::Disconnect() {
  if (pConnectionPoint_) pConnectionPoint_->Unadvise(dwCookie_);
  pConnectionPoint_.reset();
  // Reset so that a later Connect starts clean.
  dwCookie_ = 0;
}

bool CWebBrowserUI::IsOwnBrowser(IDispatch* disp) const {
  if (!disp || !pWebBrowser2_) return false;
  platform::ComPtr<IUnknown> theirs, ours;
  disp->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(theirs.put()));
  pWebBrowser2_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(ours.put()));
  // COM identity: two pointers reach the same object only when their IUnknown pointers are equal.
  // A null answer from disp never matches.
  return theirs && theirs.get() == ours.get();
}

// IUnknown.

HRESULT CWebBrowserUI::QueryInterface(REFIID riid, void** ppvObject) {
  // Clears the out pointer first, so a refused interface leaves null.
  if (!ppvObject) return E_POINTER;
  *ppvObject = nullptr;
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == DIID_DWebBrowserEvents2)
    *ppvObject = static_cast<IDispatch*>(this);
  else if (riid == IID_IDocHostUIHandler)
    *ppvObject = static_cast<IDocHostUIHandler*>(this);
  else if (riid == IID_IServiceProvider)
    *ppvObject = static_cast<IServiceProvider*>(this);
  else if (riid == IID_IOleCommandTarget)
    *ppvObject = static_cast<IOleCommandTarget*>(this);
  else if (riid == IID_IExternalNameSource)
    *ppvObject = static_cast<IExternalNameSource*>(this);
  if (!*ppvObject) return E_NOINTERFACE;
  // The count is raised only on success, as COM expects.
  AddRef();
  return S_OK;
}

ULONG CWebBrowserUI::AddRef() { return ++refs_; }

// Never drops below zero and never deletes; the control tree owns the object's lifetime.
ULONG CWebBrowserUI::Release() { return refs_ > 0 ? --refs_ : 0; }

HRESULT CWebBrowserUI::QueryHostInterface(REFIID iid, void** object) {
  // The control itself answers only these three interfaces for the host; all others go to
  // CActiveXUI.
  if (iid == IID_IDocHostUIHandler || iid == IID_IOleCommandTarget || iid == IID_IServiceProvider)
    return QueryInterface(iid, object);
  return CActiveXUI::QueryHostInterface(iid, object);
}

// IDispatch.

HRESULT CWebBrowserUI::GetTypeInfoCount(UINT* pctinfo) { return platform::NoTypeInfoCount(pctinfo); }

HRESULT CWebBrowserUI::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }

HRESULT CWebBrowserUI::GetIDsOfNames(REFIID, LPOLESTR*, UINT cNames, LCID, DISPID* rgDispId) {
  return platform::NoMemberNames(cNames, rgDispId);
}

HRESULT CWebBrowserUI::Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD, DISPPARAMS* pDispParams, VARIANT*,
                              EXCEPINFO*, UINT*) {
  // IDispatch allows only IID_NULL here.
  if (riid != IID_NULL) return E_INVALIDARG;
  return RelayEvent(dispIdMember, pDispParams);
}

HRESULT CWebBrowserUI::RelayEvent(DISPID id, DISPPARAMS* params) {
  // Example: BeforeNavigate2 has seven arguments, so arg[6] is the browser and arg[0] is the
  // cancel flag.
  const UINT needed = BrowserEventArgumentCount(id);  // arguments arrive last first in rgvarg
  // An id for which BrowserEventArgumentCount gives 0 is not an event this control relays.
  if (needed == 0) return DISP_E_MEMBERNOTFOUND;
  // Checked before the parameters, so this event is accepted even without them.
  if (id == DISPID_STATUSTEXTCHANGE) return S_OK;  // nothing to relay
  // A call without the event's arguments is refused rather than read past its end.
  if (!params || !params->rgvarg || params->cArgs < needed) return DISP_E_BADPARAMCOUNT;
  VARIANT* arg = params->rgvarg;
  CWebBrowserEventHandler* handler = pWebBrowserEventHandler_;
  switch (id) {
    case DISPID_COMMANDSTATECHANGE:
      if (handler) handler->CommandStateChange(arg[1].lVal, arg[0].boolVal);
      break;
    case DISPID_BEFORENAVIGATE2:
      if (handler)
        handler->BeforeNavigate2(arg[6].pdispVal, arg[5].pvarVal, arg[4].pvarVal, arg[3].pvarVal, arg[2].pvarVal,
                                 arg[1].pvarVal, arg[0].pboolVal);
      break;
    case DISPID_NAVIGATECOMPLETE2: {
      // Every new document gets the control as its host handler before anyone hears of it.
      platform::ComPtr<IDispatch> document;
      // Compared with S_OK because get_Document can succeed with S_FALSE when there is no
      // document.
      if (pWebBrowser2_ && pWebBrowser2_->get_Document(document.put()) == S_OK && document) {
        platform::ComPtr<ICustomDoc> custom;
        // Setting the UI handler here makes the document ask this control its host questions
        // rather than using defaults.
        if (SUCCEEDED(document->QueryInterface(IID_ICustomDoc, reinterpret_cast<void**>(custom.put()))) && custom)
          custom->SetUIHandler(static_cast<IDocHostUIHandler*>(this));
      }
      if (handler) handler->NavigateComplete2(arg[1].pdispVal, arg[0].pvarVal);
      break;
    }
    case DISPID_DOCUMENTCOMPLETE:
      // Frames complete their own documents; only the completion for the top-level browser reaches
      // the handler.
      if (handler && IsOwnBrowser(arg[1].pdispVal)) handler->DocumentComplete(arg[1].pdispVal, arg[0].pvarVal);
      break;
    case DISPID_NAVIGATEERROR:
      if (handler)
        handler->NavigateError(arg[4].pdispVal, arg[3].pvarVal, arg[2].pvarVal, arg[1].pvarVal, arg[0].pboolVal);
      break;
    case DISPID_NEWWINDOW3:
      if (handler)
        handler->NewWindow3(arg[4].ppdispVal, arg[3].pboolVal, static_cast<DWORD>(arg[2].lVal), arg[1].bstrVal,
                            arg[0].bstrVal);
      break;
    default: break;
  }
  return S_OK;
}

// IDocHostUIHandler.

HRESULT CWebBrowserUI::ShowContextMenu(DWORD dwID, POINT* pptPosition, IUnknown* pCommandTarget,
                                       IDispatch* pDispatchObjectHit) {
  // S_FALSE lets the browser show its own context menu.
  if (!pWebBrowserEventHandler_) return S_FALSE;
  return pWebBrowserEventHandler_->ShowContextMenu(dwID, pptPosition, pCommandTarget, pDispatchObjectHit);
}

HRESULT CWebBrowserUI::GetHostInfo(DOCHOSTUIINFO* pInfo) {
  // E_NOTIMPL tells the browser to use its default host information.
  if (!pWebBrowserEventHandler_) return E_NOTIMPL;
  return pWebBrowserEventHandler_->GetHostInfo(pInfo);
}

HRESULT CWebBrowserUI::ShowUI(DWORD dwID, IOleInPlaceActiveObject* pActiveObject, IOleCommandTarget* pCommandTarget,
                              IOleInPlaceFrame* pFrame, IOleInPlaceUIWindow* pDoc) {
  // Without a handler, S_OK for ShowUI, HideUI and UpdateUI accepts the browser's own behaviour
  // without changing it.
  if (!pWebBrowserEventHandler_) return S_OK;
  return pWebBrowserEventHandler_->ShowUI(dwID, pActiveObject, pCommandTarget, pFrame, pDoc);
}

HRESULT CWebBrowserUI::HideUI() {
  if (!pWebBrowserEventHandler_) return S_OK;
  return pWebBrowserEventHandler_->HideUI();
}

HRESULT CWebBrowserUI::UpdateUI() {
  if (!pWebBrowserEventHandler_) return S_OK;
  return pWebBrowserEventHandler_->UpdateUI();
}

HRESULT CWebBrowserUI::EnableModeless(BOOL fEnable) {
  // Without a handler the E_NOTIMPL answers in this group tell the browser the host adds nothing.
  if (!pWebBrowserEventHandler_) return E_NOTIMPL;
  return pWebBrowserEventHandler_->EnableModeless(fEnable);
}

HRESULT CWebBrowserUI::OnDocWindowActivate(BOOL fActivate) {
  if (!pWebBrowserEventHandler_) return E_NOTIMPL;
  return pWebBrowserEventHandler_->OnDocWindowActivate(fActivate);
}

HRESULT CWebBrowserUI::OnFrameWindowActivate(BOOL fActivate) {
  if (!pWebBrowserEventHandler_) return E_NOTIMPL;
  return pWebBrowserEventHandler_->OnFrameWindowActivate(fActivate);
}

HRESULT CWebBrowserUI::ResizeBorder(LPCRECT prcBorder, IOleInPlaceUIWindow* pUIWindow, BOOL fFrameWindow) {
  if (!pWebBrowserEventHandler_) return E_NOTIMPL;
  return pWebBrowserEventHandler_->ResizeBorder(prcBorder, pUIWindow, fFrameWindow);
}

HRESULT CWebBrowserUI::TranslateAccelerator(LPMSG lpMsg, const GUID* pguidCmdGroup, DWORD nCmdID) {
  // S_FALSE leaves the key to the browser.
  if (!pWebBrowserEventHandler_) return S_FALSE;
  return pWebBrowserEventHandler_->TranslateAccelerator(lpMsg, pguidCmdGroup, nCmdID);
}

HRESULT CWebBrowserUI::GetOptionKeyPath(LPOLESTR* pchKey, DWORD dwReserved) {
  if (!pWebBrowserEventHandler_) return E_NOTIMPL;
  return pWebBrowserEventHandler_->GetOptionKeyPath(pchKey, dwReserved);
}

HRESULT CWebBrowserUI::GetDropTarget(IDropTarget* pDropTarget, IDropTarget** ppDropTarget) {
  // S_FALSE keeps the browser's own drop target.
  if (!pWebBrowserEventHandler_) return S_FALSE;
  return pWebBrowserEventHandler_->GetDropTarget(pDropTarget, ppDropTarget);
}

HRESULT CWebBrowserUI::GetExternal(IDispatch** ppDispatch) {
  if (!pWebBrowserEventHandler_) {
    // The out pointer is cleared so that the page gets no window.external object.
    if (ppDispatch) *ppDispatch = nullptr;
    return S_FALSE;
  }
  return pWebBrowserEventHandler_->GetExternal(ppDispatch);
}

HRESULT CWebBrowserUI::TranslateUrl(DWORD dwTranslate, LPWSTR pchURLIn, LPWSTR* ppchURLOut) {
  if (!pWebBrowserEventHandler_) {
    // Out pointers are cleared before refusing, so the caller never reads an unset value.
    if (ppchURLOut) *ppchURLOut = nullptr;
    return E_NOTIMPL;
  }
  return pWebBrowserEventHandler_->TranslateUrl(dwTranslate, pchURLIn, ppchURLOut);
}

HRESULT CWebBrowserUI::FilterDataObject(IDataObject* pDO, IDataObject** ppDORet) {
  if (!pWebBrowserEventHandler_) {
    if (ppDORet) *ppDORet = nullptr;
    return E_NOTIMPL;
  }
  return pWebBrowserEventHandler_->FilterDataObject(pDO, ppDORet);
}

// IServiceProvider.

HRESULT CWebBrowserUI::QueryService(REFGUID guidService, REFIID riid, void** ppvObject) {
  if (!ppvObject) return E_POINTER;
  *ppvObject = nullptr;
  // Only the download manager service is offered; every other pairing is refused.
  if (guidService != SID_SDownloadManager || riid != IID_IDownloadManager) return E_NOINTERFACE;
  *ppvObject = static_cast<IDownloadManager*>(new DownloadManager(this));
  return S_OK;
}

// IOleCommandTarget.

HRESULT CWebBrowserUI::QueryStatus(const GUID*, ULONG, OLECMD*, OLECMDTEXT*) { return OLECMDERR_E_NOTSUPPORTED; }

HRESULT CWebBrowserUI::Exec(const GUID* pguidCmdGroup, DWORD nCmdID, DWORD, VARIANT*, VARIANT* pvaOut) {
  // Only the document host's command group is recognised, and in it only the script-error command.
  if (!pguidCmdGroup || *pguidCmdGroup != CGID_DocHostCommandHandler) return OLECMDERR_E_UNKNOWNGROUP;
  if (nCmdID != OLECMDID_SHOWSCRIPTERROR) return OLECMDERR_E_NOTSUPPORTED;
  // Scripts go on and no dialog is shown.
  if (pvaOut) {
    pvaOut->vt = VT_BOOL;
    pvaOut->boolVal = VARIANT_TRUE;
  }
  return S_OK;
}

// ITranslateAccelerator.

LRESULT CWebBrowserUI::TranslateAccelerator(MSG* pMsg) {
  // Only keyboard messages in the range starting at WM_KEYDOWN are considered; everything else is
  // left to the window with S_FALSE.
  if (!pMsg || pMsg->message < WM_KEYDOWN || pMsg->message > WM_KEYDOWN + 8) return S_FALSE;
  HWND host = GetHostWindow();
  HWND focus = GetFocus();
  // Keys go to the page only when focus is the host window or one of its children.
  if (!host || !focus || (focus != host && !IsChild(host, focus))) return S_FALSE;
  platform::ComPtr<IOleInPlaceActiveObject> active;
  if (FAILED(GetControl(IID_IOleInPlaceActiveObject, reinterpret_cast<void**>(active.put()))) || !active)
    return S_FALSE;
  // Any answer other than S_OK, failures included, leaves the key to the window.
  return active->TranslateAccelerator(pMsg) == S_OK ? S_OK : S_FALSE;
}

// IExternalNameSource.

HRESULT CWebBrowserUI::GetExternalNameCandidates(std::vector<std::wstring>* names) {
  if (!names) return E_POINTER;
  *names = ExternalNameCandidates();
  return S_OK;
}

}  // namespace SkinUI
