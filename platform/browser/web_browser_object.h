// WebBrowserObject: the platform's web browser object (see web_browser.h for what it offers and
// asks). It owns the page (made at the first navigation), its own child window in the host's
// window, and the list of event receivers.
//   web_browser_object.cpp   embedding, in-place activation, drawing, navigation, the page
//   web_browser_events.cpp   page events turned into DWebBrowserEvents2 calls and host questions
//   web_browser_view.cpp     the object's window: painting, mouse and keys for the page
// Owner thread only (events arrive there through OwnerThread).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/browser/connection_point.h"
#include "platform/browser/owner_thread.h"
#include "platform/browser/page.h"
#include "platform/browser/script_dispatch.h"
#include "platform/browser/web_browser_interfaces.h"
#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"

namespace platform::browser {

class WebBrowserObject : public ComObject<IOleObject, IOleInPlaceObject, IOleInPlaceActiveObject, IViewObject2,
                                          IWebBrowser2, IConnectionPointContainer>,
                         private ScriptHost,
                         private PageEvents {
 public:
  WebBrowserObject();

  // IOleObject
  HRESULT SetClientSite(IOleClientSite* site) override;
  HRESULT GetClientSite(IOleClientSite** site) override;
  HRESULT SetHostNames(LPCOLESTR containerApp, LPCOLESTR containerObject) override;
  HRESULT Close(DWORD saveOption) override;
  HRESULT DoVerb(LONG verb, LPMSG message, IOleClientSite* site, LONG index, HWND parent, LPCRECT position) override;
  HRESULT GetMiscStatus(DWORD aspect, DWORD* status) override;
  HRESULT SetExtent(DWORD aspect, SIZEL* size) override;
  HRESULT GetExtent(DWORD aspect, SIZEL* size) override;
  // IOleInPlaceObject, IOleInPlaceActiveObject
  HRESULT GetWindow(HWND* window) override;
  HRESULT InPlaceDeactivate() override;
  HRESULT SetObjectRects(LPCRECT position, LPCRECT clip) override;
  HRESULT TranslateAccelerator(LPMSG message) override;
  // IViewObject2
  HRESULT Draw(DWORD aspect, LONG index, void* aspectInfo, void* targetDevice, HDC targetDC, HDC drawDC, LPCRECT bounds,
               LPCRECT windowBounds, void* continueProc, ULONG_PTR continueArgument) override;
  HRESULT GetExtent(DWORD aspect, LONG index, void* targetDevice, SIZEL* size) override;
  HRESULT SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) override;
  // IDispatch (of IWebBrowser2): no members are offered by name.
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argumentError) override;
  // IWebBrowser2
  HRESULT Navigate2(VARIANT* url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData,
                    VARIANT* headers) override;
  HRESULT get_Document(IDispatch** document) override;
  HRESULT get_LocationURL(BSTR* url) override;
  // IConnectionPointContainer
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

  // The view window's calls (web_browser_view.cpp).
  void PaintView(HDC hdc, const RECT& client);
  void ForwardMouse(UINT message, WPARAM wParam, LPARAM lParam);
  // The host's window is gone (its window closed): the page ends with it, and the browser once
  // no other page needs it.
  void OnViewDestroyed();

 private:
  ~WebBrowserObject() override;

  // ScriptHost
  Page* CurrentPage() override { return page_.get(); }
  void InstallUIHandler(IDocHostUIHandler* handler) override;

  // PageEvents (web_browser_events.cpp)
  void OnBeforeNavigate(const NavigationRequest& request, bool& cancel) override;
  void OnNavigateComplete(const NavigationDone& done) override;
  void OnDocumentComplete(const std::string& url) override;
  void OnNavigateError(const NavigationFailure& failure) override;
  void OnNewWindow(const NewWindowRequest& request, bool& cancel) override;
  void OnExternalCall(const ExternalCall& call) override;
  void OnScriptError(const std::string& message) override;
  void OnDownload(const DownloadRequest& download) override;
  void OnNewPicture() override;

  // A reference that keeps the object for the length of an event: a receiver may let go of the
  // object's last other reference inside it.
  ComPtr<IOleObject> KeepAlive() { return ComPtr<IOleObject>::Adopt((AddRef(), static_cast<IOleObject*>(this))); }
  // Makes the page when there is none; false when the browser cannot be started.
  bool EnsurePage();
  // The host's answer to a question: the installed UI handler, else what the client site offers.
  template <class I>
  ComPtr<I> HostInterface() const {
    ComPtr<I> found;
    if (site_) site_->QueryInterface(I::iid, reinterpret_cast<void**>(found.put()));
    return found;
  }
  // The host's document handler: the one installed with SetUIHandler, else the client site's.
  ComPtr<IDocHostUIHandler> UIHandler() const { return uiHandler_ ? uiHandler_ : HostInterface<IDocHostUIHandler>(); }
  // The window.external object of the current UI handler, and the names it offers the page.
  void RefreshExternal();
  std::vector<std::string> ExternalNames();
  IDispatch* TopDispatch() { return static_cast<IWebBrowser2*>(this); }
  IDispatch* FrameObject(const std::string& frameId);
  void DestroyView();

  OwnerThread owner_;
  std::shared_ptr<ScriptHostLink> link_;
  std::shared_ptr<EventSinks> sinks_;
  ComPtr<IOleClientSite> site_;
  ComPtr<IDocHostUIHandler> uiHandler_;  // installed with SetUIHandler
  ComPtr<IDispatch> external_;
  ComPtr<IAdviseSink> viewSink_;  // hears of new pictures
  ComPtr<Document> document_;     // the current top document; null before the first
  std::map<std::string, ComPtr<IDispatch>> frames_;
  std::unique_ptr<Page> page_;
  HWND view_ = nullptr;
  RECT position_{};  // in the host's window
  SIZEL extent_{};
  std::string locationUrl_;
  int topDocuments_ = 0;
};

}  // namespace platform::browser
