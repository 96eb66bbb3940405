// CWebBrowserEventHandler: what a browser control relays to its window about the page.
//
// Slots 0 to 6 are the browser's navigation events (reported, return nothing), slots 7 to 21 the
// document host's questions (IDocHostUIHandler, same names and meanings) and slot 22 the download
// manager's Download. The bodies here are the answers a handler gives for what it does not
// override. The order of the slots is fixed; there is no data and no virtual destructor (a
// handler is never deleted through this type). Called on the thread of the control's window.
#pragma once

#include "platform/browser/web_browser_interfaces.h"

namespace SkinUI {

class CWebBrowserEventHandler {
 public:
  CWebBrowserEventHandler() = default;

  // 0: a navigation of the page or a frame is about to start; *Cancel = VARIANT_TRUE stops it.
  virtual void BeforeNavigate2(IDispatch* /*pDisp*/, VARIANT*& /*url*/, VARIANT*& /*Flags*/,
                               VARIANT*& /*TargetFrameName*/, VARIANT*& /*PostData*/, VARIANT*& /*Headers*/,
                               VARIANT_BOOL*& /*Cancel*/) {}
  // 1: a navigation failed.
  virtual void NavigateError(IDispatch* /*pDisp*/, VARIANT*& /*url*/, VARIANT*& /*TargetFrameName*/,
                             VARIANT*& /*StatusCode*/, VARIANT_BOOL*& /*Cancel*/) {}
  // 2: a document has arrived (the host's handler is installed on it just before).
  virtual void NavigateComplete2(IDispatch* /*pDisp*/, VARIANT*& /*url*/) {}
  // 3: the top-level page has loaded.
  virtual void DocumentComplete(IDispatch* /*pDisp*/, VARIANT*& /*url*/) {}
  // 4: loading progress; the control never raises it.
  virtual void ProgressChange(LONG /*nProgress*/, LONG /*nProgressMax*/) {}
  // 5: the page asks for a new window; *Cancel = VARIANT_TRUE refuses it.
  virtual void NewWindow3(IDispatch**& /*pDisp*/, VARIANT_BOOL*& /*Cancel*/, DWORD /*dwFlags*/, BSTR /*bstrUrlContext*/,
                          BSTR /*bstrUrl*/) {}
  // 6: a command (back, forward, all) became enabled or disabled.
  virtual void CommandStateChange(LONG /*Command*/, VARIANT_BOOL /*Enable*/) {}

  // 7 to 21: IDocHostUIHandler.
  virtual HRESULT ShowContextMenu(DWORD /*dwID*/, POINT* /*pptPosition*/, IUnknown* /*pCommandTarget*/,
                                  IDispatch* /*pDispatchObjectHit*/) {
    return S_OK;
  }
  virtual HRESULT GetHostInfo(DOCHOSTUIINFO* /*pInfo*/) { return S_OK; }
  virtual HRESULT ShowUI(DWORD /*dwID*/, IOleInPlaceActiveObject* /*pActiveObject*/,
                         IOleCommandTarget* /*pCommandTarget*/, IOleInPlaceFrame* /*pFrame*/,
                         IOleInPlaceUIWindow* /*pDoc*/) {
    return S_FALSE;
  }
  virtual HRESULT HideUI() { return S_OK; }
  virtual HRESULT UpdateUI() { return S_OK; }
  virtual HRESULT EnableModeless(BOOL /*fEnable*/) { return S_OK; }
  virtual HRESULT OnDocWindowActivate(BOOL /*fActivate*/) { return S_OK; }
  virtual HRESULT OnFrameWindowActivate(BOOL /*fActivate*/) { return S_OK; }
  virtual HRESULT ResizeBorder(LPCRECT /*prcBorder*/, IOleInPlaceUIWindow* /*pUIWindow*/, BOOL /*fFrameWindow*/) {
    return S_OK;
  }
  virtual HRESULT TranslateAccelerator(LPMSG /*lpMsg*/, const GUID* /*pguidCmdGroup*/, DWORD /*nCmdID*/) {
    return S_FALSE;
  }
  virtual HRESULT GetOptionKeyPath(LPOLESTR* /*pchKey*/, DWORD /*dwReserved*/) { return S_OK; }
  virtual HRESULT GetDropTarget(IDropTarget* /*pDropTarget*/, IDropTarget** /*ppDropTarget*/) { return E_NOTIMPL; }
  virtual HRESULT GetExternal(IDispatch** /*ppDispatch*/) { return E_NOTIMPL; }
  virtual HRESULT TranslateUrl(DWORD /*dwTranslate*/, LPWSTR /*pchURLIn*/, LPWSTR* /*ppchURLOut*/) { return S_OK; }
  virtual HRESULT FilterDataObject(IDataObject* /*pDO*/, IDataObject** /*ppDORet*/) { return S_OK; }

  // 22: IDownloadManager::Download; nothing is downloaded unless the handler does it.
  virtual HRESULT Download(IMoniker* /*pmk*/, IBindCtx* /*pbc*/, DWORD /*dwBindVerb*/, LONG /*grfBINDF*/,
                           BINDINFO* /*pBindInfo*/, LPCOLESTR /*pszHeaders*/, LPCOLESTR /*pszRedir*/, UINT /*uiCP*/) {
    return S_OK;
  }

 protected:
  ~CWebBrowserEventHandler() = default;
  CWebBrowserEventHandler(const CWebBrowserEventHandler&) = default;
  CWebBrowserEventHandler& operator=(const CWebBrowserEventHandler&) = default;
};

}  // namespace SkinUI
