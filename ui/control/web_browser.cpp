#include "ui/control/web_browser.h"

#include "platform/com/com_object.h"
#include "platform/window/window.h"
#include "ui/core/window_manager.h"

namespace SkinUI {

// Hands the downloads a page starts to the control's handler (nothing is downloaded otherwise).
class CWebBrowserUI::DownloadManager : public platform::ComObject<IDownloadManager> {
 public:
  explicit DownloadManager(CWebBrowserUI* owner) : m_pOwner(owner) {}
  HRESULT Download(IMoniker* pmk, IBindCtx* pbc, DWORD dwBindVerb, LONG grfBINDF, BINDINFO* pBindInfo,
                   LPCOLESTR pszHeaders, LPCOLESTR pszRedir, UINT uiCP) override {
    CWebBrowserEventHandler* handler = m_pOwner->m_pWebBrowserEventHandler;
    if (!handler) return S_OK;
    return handler->Download(pmk, pbc, dwBindVerb, grfBINDF, pBindInfo, pszHeaders, pszRedir, uiCP);
  }

 private:
  CWebBrowserUI* m_pOwner;
};

CWebBrowserUI::CWebBrowserUI() { m_clsid = CLSID_WebBrowser; }

CWebBrowserUI::~CWebBrowserUI() { CWebBrowserUI::ReleaseControl(); }

std::wstring_view CWebBrowserUI::GetClass() const { return L"WebBrowser"; }

void CWebBrowserUI::Navigate2(LPCWSTR url) {
  if (!m_pWebBrowser2 || !url) return;
  VARIANT address;
  VariantInit(&address);
  address.vt = VT_BSTR;
  address.bstrVal = SysAllocString(url);
  m_pWebBrowser2->Navigate2(&address, nullptr, nullptr, nullptr, nullptr);
  VariantClear(&address);
}

void CWebBrowserUI::SetEventHandler(CWebBrowserEventHandler* handler) {
  if (!handler || handler == m_pWebBrowserEventHandler) return;
  m_pWebBrowserEventHandler = handler;
}

void CWebBrowserUI::SetAttribute(std::wstring_view name, std::wstring_view value) {
  if (name == L"homepage")
    m_sHomePage = value;
  else if (name == L"autonavi")
    m_bAutoNavi = value == L"true";
  else
    CActiveXUI::SetAttribute(name, value);
}

bool CWebBrowserUI::DoCreateControl() {
  if (!CActiveXUI::DoCreateControl()) return false;
  m_pManager->AddTranslateAccelerator(this);
  GetControl(IID_IWebBrowser2, reinterpret_cast<void**>(m_pWebBrowser2.put()));
  if (m_bAutoNavi && !m_sHomePage.empty()) Navigate2(m_sHomePage.c_str());
  Connect();
  return true;
}

void CWebBrowserUI::ReleaseControl() {
  Disconnect();
  if (m_pManager) m_pManager->RemoveTranslateAccelerator(this);
  m_pWebBrowser2.reset();
  CActiveXUI::ReleaseControl();
}

void CWebBrowserUI::Connect() {
  platform::ComPtr<IConnectionPointContainer> container;
  if (FAILED(GetControl(IID_IConnectionPointContainer, reinterpret_cast<void**>(container.put()))) || !container)
    return;
  if (FAILED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, m_pConnectionPoint.put())) || !m_pConnectionPoint)
    return;
  if (FAILED(m_pConnectionPoint->Advise(static_cast<IDispatch*>(this), &m_dwCookie))) m_pConnectionPoint.reset();
}

void CWebBrowserUI::Disconnect() {
  if (m_pConnectionPoint) m_pConnectionPoint->Unadvise(m_dwCookie);
  m_pConnectionPoint.reset();
  m_dwCookie = 0;
}

bool CWebBrowserUI::IsOwnBrowser(IDispatch* disp) const {
  if (!disp || !m_pWebBrowser2) return false;
  platform::ComPtr<IUnknown> theirs, ours;
  disp->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(theirs.put()));
  m_pWebBrowser2->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(ours.put()));
  return theirs && theirs.get() == ours.get();
}

// IUnknown.

HRESULT CWebBrowserUI::QueryInterface(REFIID riid, void** ppvObject) {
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
  AddRef();
  return S_OK;
}

ULONG CWebBrowserUI::AddRef() { return ++m_refs; }

ULONG CWebBrowserUI::Release() { return m_refs > 0 ? --m_refs : 0; }

HRESULT CWebBrowserUI::QueryHostInterface(REFIID iid, void** object) {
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
  if (riid != IID_NULL) return E_INVALIDARG;
  return RelayEvent(dispIdMember, pDispParams);
}

HRESULT CWebBrowserUI::RelayEvent(DISPID id, DISPPARAMS* params) {
  const UINT needed = BrowserEventArgumentCount(id);  // arguments arrive last first in rgvarg
  if (needed == 0) return DISP_E_MEMBERNOTFOUND;
  if (id == DISPID_STATUSTEXTCHANGE) return S_OK;  // nothing to relay
  // A call without the event's arguments is refused rather than read past its end.
  if (!params || !params->rgvarg || params->cArgs < needed) return DISP_E_BADPARAMCOUNT;
  VARIANT* arg = params->rgvarg;
  CWebBrowserEventHandler* handler = m_pWebBrowserEventHandler;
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
      if (m_pWebBrowser2 && m_pWebBrowser2->get_Document(document.put()) == S_OK && document) {
        platform::ComPtr<ICustomDoc> custom;
        if (SUCCEEDED(document->QueryInterface(IID_ICustomDoc, reinterpret_cast<void**>(custom.put()))) && custom)
          custom->SetUIHandler(static_cast<IDocHostUIHandler*>(this));
      }
      if (handler) handler->NavigateComplete2(arg[1].pdispVal, arg[0].pvarVal);
      break;
    }
    case DISPID_DOCUMENTCOMPLETE:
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
    default:
      break;
  }
  return S_OK;
}

// IDocHostUIHandler.

HRESULT CWebBrowserUI::ShowContextMenu(DWORD dwID, POINT* pptPosition, IUnknown* pCommandTarget,
                                       IDispatch* pDispatchObjectHit) {
  if (!m_pWebBrowserEventHandler) return S_FALSE;
  return m_pWebBrowserEventHandler->ShowContextMenu(dwID, pptPosition, pCommandTarget, pDispatchObjectHit);
}

HRESULT CWebBrowserUI::GetHostInfo(DOCHOSTUIINFO* pInfo) {
  if (!m_pWebBrowserEventHandler) return E_NOTIMPL;
  return m_pWebBrowserEventHandler->GetHostInfo(pInfo);
}

HRESULT CWebBrowserUI::ShowUI(DWORD dwID, IOleInPlaceActiveObject* pActiveObject, IOleCommandTarget* pCommandTarget,
                              IOleInPlaceFrame* pFrame, IOleInPlaceUIWindow* pDoc) {
  if (!m_pWebBrowserEventHandler) return S_OK;
  return m_pWebBrowserEventHandler->ShowUI(dwID, pActiveObject, pCommandTarget, pFrame, pDoc);
}

HRESULT CWebBrowserUI::HideUI() {
  if (!m_pWebBrowserEventHandler) return S_OK;
  return m_pWebBrowserEventHandler->HideUI();
}

HRESULT CWebBrowserUI::UpdateUI() {
  if (!m_pWebBrowserEventHandler) return S_OK;
  return m_pWebBrowserEventHandler->UpdateUI();
}

HRESULT CWebBrowserUI::EnableModeless(BOOL fEnable) {
  if (!m_pWebBrowserEventHandler) return E_NOTIMPL;
  return m_pWebBrowserEventHandler->EnableModeless(fEnable);
}

HRESULT CWebBrowserUI::OnDocWindowActivate(BOOL fActivate) {
  if (!m_pWebBrowserEventHandler) return E_NOTIMPL;
  return m_pWebBrowserEventHandler->OnDocWindowActivate(fActivate);
}

HRESULT CWebBrowserUI::OnFrameWindowActivate(BOOL fActivate) {
  if (!m_pWebBrowserEventHandler) return E_NOTIMPL;
  return m_pWebBrowserEventHandler->OnFrameWindowActivate(fActivate);
}

HRESULT CWebBrowserUI::ResizeBorder(LPCRECT prcBorder, IOleInPlaceUIWindow* pUIWindow, BOOL fFrameWindow) {
  if (!m_pWebBrowserEventHandler) return E_NOTIMPL;
  return m_pWebBrowserEventHandler->ResizeBorder(prcBorder, pUIWindow, fFrameWindow);
}

HRESULT CWebBrowserUI::TranslateAccelerator(LPMSG lpMsg, const GUID* pguidCmdGroup, DWORD nCmdID) {
  if (!m_pWebBrowserEventHandler) return S_FALSE;
  return m_pWebBrowserEventHandler->TranslateAccelerator(lpMsg, pguidCmdGroup, nCmdID);
}

HRESULT CWebBrowserUI::GetOptionKeyPath(LPOLESTR* pchKey, DWORD dwReserved) {
  if (!m_pWebBrowserEventHandler) return E_NOTIMPL;
  return m_pWebBrowserEventHandler->GetOptionKeyPath(pchKey, dwReserved);
}

HRESULT CWebBrowserUI::GetDropTarget(IDropTarget* pDropTarget, IDropTarget** ppDropTarget) {
  if (!m_pWebBrowserEventHandler) return S_FALSE;
  return m_pWebBrowserEventHandler->GetDropTarget(pDropTarget, ppDropTarget);
}

HRESULT CWebBrowserUI::GetExternal(IDispatch** ppDispatch) {
  if (!m_pWebBrowserEventHandler) {
    if (ppDispatch) *ppDispatch = nullptr;
    return S_FALSE;
  }
  return m_pWebBrowserEventHandler->GetExternal(ppDispatch);
}

HRESULT CWebBrowserUI::TranslateUrl(DWORD dwTranslate, LPWSTR pchURLIn, LPWSTR* ppchURLOut) {
  if (!m_pWebBrowserEventHandler) {
    if (ppchURLOut) *ppchURLOut = nullptr;
    return E_NOTIMPL;
  }
  return m_pWebBrowserEventHandler->TranslateUrl(dwTranslate, pchURLIn, ppchURLOut);
}

HRESULT CWebBrowserUI::FilterDataObject(IDataObject* pDO, IDataObject** ppDORet) {
  if (!m_pWebBrowserEventHandler) {
    if (ppDORet) *ppDORet = nullptr;
    return E_NOTIMPL;
  }
  return m_pWebBrowserEventHandler->FilterDataObject(pDO, ppDORet);
}

// IServiceProvider.

HRESULT CWebBrowserUI::QueryService(REFGUID guidService, REFIID riid, void** ppvObject) {
  if (!ppvObject) return E_POINTER;
  *ppvObject = nullptr;
  if (guidService != SID_SDownloadManager || riid != IID_IDownloadManager) return E_NOINTERFACE;
  *ppvObject = static_cast<IDownloadManager*>(new DownloadManager(this));
  return S_OK;
}

// IOleCommandTarget.

HRESULT CWebBrowserUI::QueryStatus(const GUID*, ULONG, OLECMD*, OLECMDTEXT*) { return OLECMDERR_E_NOTSUPPORTED; }

HRESULT CWebBrowserUI::Exec(const GUID* pguidCmdGroup, DWORD nCmdID, DWORD, VARIANT*, VARIANT* pvaOut) {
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
  if (!pMsg || pMsg->message < WM_KEYDOWN || pMsg->message > WM_KEYDOWN + 8) return S_FALSE;
  HWND host = GetHostWindow();
  HWND focus = GetFocus();
  if (!host || !focus || (focus != host && !IsChild(host, focus))) return S_FALSE;
  platform::ComPtr<IOleInPlaceActiveObject> active;
  if (FAILED(GetControl(IID_IOleInPlaceActiveObject, reinterpret_cast<void**>(active.put()))) || !active)
    return S_FALSE;
  return active->TranslateAccelerator(pMsg) == S_OK ? S_OK : S_FALSE;
}

// IExternalNameSource.

HRESULT CWebBrowserUI::GetExternalNameCandidates(std::vector<std::wstring>* names) {
  if (!names) return E_POINTER;
  *names = ExternalNameCandidates();
  return S_OK;
}

}  // namespace SkinUI
