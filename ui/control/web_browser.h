// CWebBrowserUI: the browser control, an ActiveX host for the platform's web browser object.
//
// After the object is created the control registers itself as the window's accelerator
// translator (keys whose focus window is inside the browser go to the page), takes the object's
// IWebBrowser2, navigates to "homepage" when "autonavi" is "true", and connects its IDispatch to
// the object's DWebBrowserEvents2. Its Invoke relays the events, and its IDocHostUIHandler the
// document's fifteen questions, to one CWebBrowserEventHandler (not owned; set once). It answers
// the script-error command (no dialog, scripts go on) and hands out a download manager that
// passes each download to the handler. Its COM reference counts are plain counters: the control
// is owned by its window's control tree and never deleted through them.
// The control belongs to the thread of its window.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/browser/web_browser_interfaces.h"
#include "platform/com/com_ptr.h"
#include "ui/control/activex.h"
#include "ui/control/web_browser_event_handler.h"

namespace SkinUI {

class CWebBrowserUI : public CActiveXUI,
                      public IDocHostUIHandler,
                      public IServiceProvider,
                      public IOleCommandTarget,
                      public IDispatch,
                      public ITranslateAccelerator,
                      public IExternalNameSource {
 public:
  CWebBrowserUI();  // class id CLSID_WebBrowser
  ~CWebBrowserUI() override;

  std::wstring_view GetClass() const override;  // "WebBrowser"

  // Navigates the browser to `url`; nothing when there is no browser object.
  void Navigate2(LPCWSTR url);
  // Installs the handler; a null handler, or the one already installed, is ignored.
  void SetEventHandler(CWebBrowserEventHandler* handler);
  CWebBrowserEventHandler* GetEventHandler() const { return pWebBrowserEventHandler_; }
  // The platform browser, null while there is no object (for get_Document and the like).
  IWebBrowser2* GetWebBrowser2() const { return pWebBrowser2_.get(); }

  void SetHomePage(std::wstring_view url) { sHomePage_ = url; }
  const std::wstring& GetHomePage() const { return sHomePage_; }
  void SetAutoNavigation(bool value) { bAutoNavi_ = value; }
  bool IsAutoNavigation() const { return bAutoNavi_; }
  // Attributes: "homepage", "autonavi" (then CActiveXUI's).
  void SetAttribute(std::wstring_view name, std::wstring_view value) override;

  // IUnknown (one identity for every interface below).
  HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // IDispatch: the event receiver (and, in derived controls, the page's window.external).
  HRESULT GetTypeInfoCount(UINT* pctinfo) override;
  HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) override;
  HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams, VARIANT* pVarResult,
                 EXCEPINFO* pExcepInfo, UINT* puArgErr) override;

  // IDocHostUIHandler: relayed to the handler (answers of their own without one).
  HRESULT ShowContextMenu(DWORD dwID, POINT* pptPosition, IUnknown* pCommandTarget,
                          IDispatch* pDispatchObjectHit) override;
  HRESULT GetHostInfo(DOCHOSTUIINFO* pInfo) override;
  HRESULT ShowUI(DWORD dwID, IOleInPlaceActiveObject* pActiveObject, IOleCommandTarget* pCommandTarget,
                 IOleInPlaceFrame* pFrame, IOleInPlaceUIWindow* pDoc) override;
  HRESULT HideUI() override;
  HRESULT UpdateUI() override;
  HRESULT EnableModeless(BOOL fEnable) override;
  HRESULT OnDocWindowActivate(BOOL fActivate) override;
  HRESULT OnFrameWindowActivate(BOOL fActivate) override;
  HRESULT ResizeBorder(LPCRECT prcBorder, IOleInPlaceUIWindow* pUIWindow, BOOL fFrameWindow) override;
  HRESULT TranslateAccelerator(LPMSG lpMsg, const GUID* pguidCmdGroup, DWORD nCmdID) override;
  HRESULT GetOptionKeyPath(LPOLESTR* pchKey, DWORD dwReserved) override;
  HRESULT GetDropTarget(IDropTarget* pDropTarget, IDropTarget** ppDropTarget) override;
  HRESULT GetExternal(IDispatch** ppDispatch) override;
  HRESULT TranslateUrl(DWORD dwTranslate, LPWSTR pchURLIn, LPWSTR* ppchURLOut) override;
  HRESULT FilterDataObject(IDataObject* pDO, IDataObject** ppDORet) override;

  // IServiceProvider: only the download manager.
  HRESULT QueryService(REFGUID guidService, REFIID riid, void** ppvObject) override;

  // IOleCommandTarget: the script-error command.
  HRESULT QueryStatus(const GUID* pguidCmdGroup, ULONG cCmds, OLECMD* prgCmds, OLECMDTEXT* pCmdText) override;
  HRESULT Exec(const GUID* pguidCmdGroup, DWORD nCmdID, DWORD nCmdexecopt, VARIANT* pvaIn, VARIANT* pvaOut) override;

  // ITranslateAccelerator: keyboard messages whose focus window is inside the browser's host window.
  LRESULT TranslateAccelerator(MSG* pMsg) override;

  // IExternalNameSource: the names offered to the page as window.external functions (those of
  // GetExternalNameCandidates() that this control's GetIDsOfNames accepts become callable).
  HRESULT GetExternalNameCandidates(std::vector<std::wstring>* names) override;

 protected:
  // Names a derived control's window.external may offer; none here.
  virtual std::vector<std::wstring> ExternalNameCandidates() const { return {}; }

  bool DoCreateControl() override;
  void ReleaseControl() override;
  HRESULT QueryHostInterface(REFIID iid, void** object) override;

  CWebBrowserEventHandler* pWebBrowserEventHandler_ = nullptr;
  platform::ComPtr<IWebBrowser2> pWebBrowser2_;
  std::wstring sHomePage_;
  bool bAutoNavi_ = false;

 private:
  class DownloadManager;
  // Answers the event `id` (the relay table).
  HRESULT RelayEvent(DISPID id, DISPPARAMS* params);
  void Connect();
  void Disconnect();
  // Whether `disp` is the control's own top-level browser object.
  bool IsOwnBrowser(IDispatch* disp) const;

  ULONG refs_ = 0;
  platform::ComPtr<IConnectionPoint> pConnectionPoint_;
  DWORD dwCookie_ = 0;
};

}  // namespace SkinUI
