// The web browser object's interfaces and the host interfaces it asks for.
//
//   IWebBrowser2                  navigation and the current document
//   IHTMLDocument2, IHTMLWindow2  the document and its script window (an IDispatch whose
//                                 members are the page's global script objects)
//   ICustomDoc, IDocHostUIHandler the host's answers to the document's questions; its GetExternal
//                                 object becomes the page's window.external
//   IExternalNameSource           (this platform's) names a window.external object offers
//   IExternalCallGate             (this platform's) whether a window.external object takes a call
//                                 from the document that made it
//   IDownloadManager              receives the downloads a page starts (asked of the host's
//                                 IServiceProvider); IMoniker names the address
//   IConnectionPoint(Container)   DWebBrowserEvents2 delivered to an advised IDispatch
// Objects belong to the thread that created them; call them only there.
#pragma once

#include <string>
#include <vector>

#include "platform/browser/ole_interfaces.h"

inline constexpr CLSID CLSID_WebBrowser = {
    0x8856F961, 0x340A, 0x11D0, {0xA9, 0x6B, 0x00, 0xC0, 0x4F, 0xD7, 0x05, 0xA2}};
inline constexpr IID IID_IWebBrowser2 = {0xD30C1661, 0xCDAF, 0x11D0, {0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E}};
inline constexpr IID DIID_DWebBrowserEvents2 = {
    0x34A715A0, 0x6587, 0x11D0, {0x92, 0x4A, 0x00, 0x20, 0xAF, 0xC7, 0xAC, 0x4D}};
inline constexpr IID IID_IHTMLDocument2 = {
    0x332C4425, 0x26CB, 0x11D0, {0xB4, 0x83, 0x00, 0xC0, 0x4F, 0xD9, 0x01, 0x19}};
inline constexpr IID IID_IHTMLWindow2 = {0x332C4427, 0x26CB, 0x11D0, {0xB4, 0x83, 0x00, 0xC0, 0x4F, 0xD9, 0x01, 0x19}};
inline constexpr IID IID_ICustomDoc = {0x3050F3F0, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
inline constexpr IID IID_IDocHostUIHandler = {
    0xBD3F23C0, 0xD43E, 0x11CF, {0x89, 0x3B, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x1A}};
inline constexpr IID IID_IDownloadManager = {
    0x988934A4, 0x064B, 0x11D3, {0xBB, 0x80, 0x00, 0x10, 0x4B, 0x35, 0xE7, 0xF9}};
inline constexpr GUID SID_SDownloadManager = IID_IDownloadManager;
inline constexpr IID IID_IConnectionPointContainer = {
    0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IConnectionPoint = {
    0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IMoniker = {0x0000000F, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IBindCtx = {0x0000000E, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IDropTarget = {0x00000122, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IDataObject = {0x0000010E, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IExternalNameSource = {
    0x6A1D57E2, 0x3C0B, 0x4E8F, {0x9B, 0x21, 0x5D, 0x70, 0xC4, 0x18, 0xA3, 0x66}};
inline constexpr IID IID_IExternalCallGate = {
    0x2F8C1B94, 0x7E3D, 0x4A05, {0xB6, 0x1E, 0x93, 0x0D, 0x5A, 0x27, 0xC8, 0x41}};
// The command group of the document host's commands, and its script-error command.
inline constexpr GUID CGID_DocHostCommandHandler = {
    0xF38BC242, 0xB950, 0x11D1, {0x89, 0x18, 0x00, 0xC0, 0x4F, 0xC2, 0xC8, 0x36}};
inline constexpr DWORD OLECMDID_SHOWSCRIPTERROR = 40;

// DWebBrowserEvents2 dispatch ids.
inline constexpr DISPID DISPID_STATUSTEXTCHANGE = 102;
inline constexpr DISPID DISPID_COMMANDSTATECHANGE = 105;
inline constexpr DISPID DISPID_BEFORENAVIGATE2 = 250;
inline constexpr DISPID DISPID_NAVIGATECOMPLETE2 = 252;
inline constexpr DISPID DISPID_DOCUMENTCOMPLETE = 259;
inline constexpr DISPID DISPID_NAVIGATEERROR = 271;
inline constexpr DISPID DISPID_NEWWINDOW3 = 273;

// How many arguments each of those events brings: what the object fires and what a receiver may
// read.
struct BrowserEventArguments {
  DISPID id;
  UINT count;
};
inline constexpr BrowserEventArguments kBrowserEventArguments[] = {
    {DISPID_STATUSTEXTCHANGE, 1},    // text
    {DISPID_COMMANDSTATECHANGE, 2},  // command, enable
    {DISPID_BEFORENAVIGATE2, 7},     // browser, address, flags, target frame, post data, headers, cancel
    {DISPID_NAVIGATECOMPLETE2, 2},   // browser, address
    {DISPID_DOCUMENTCOMPLETE, 2},    // browser, address
    {DISPID_NAVIGATEERROR, 5},       // browser, address, target frame, status code, cancel
    {DISPID_NEWWINDOW3, 5},          // new window slot, cancel, flags, context address, new address
};
// The argument count of event `id`; 0 for an id that is no event of the object.
constexpr UINT BrowserEventArgumentCount(DISPID id) {
  for (const auto& event : kBrowserEventArguments)
    if (event.id == id) return event.count;
  return 0;
}
// CommandStateChange commands.
inline constexpr LONG CSC_UPDATECOMMANDS = -1;
inline constexpr LONG CSC_NAVIGATEFORWARD = 1;
inline constexpr LONG CSC_NAVIGATEBACK = 2;
// NewWindow3 flags.
inline constexpr DWORD NWMF_USERINITED = 0x1;
inline constexpr DWORD NWMF_USERREQUESTED = 0x80000;

struct IWebBrowser2 : IDispatch {
  using Base = IDispatch;
  static constexpr const IID& iid = IID_IWebBrowser2;
  // Loads the address (a VT_BSTR variant) in the top frame; the other arguments may be null and
  // are not supported otherwise. A later navigation replaces an earlier one.
  virtual HRESULT Navigate2(VARIANT* url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData,
                            VARIANT* headers) = 0;
  // The current document (an IHTMLDocument2), or S_FALSE and null before the first one.
  virtual HRESULT get_Document(IDispatch** document) = 0;
  virtual HRESULT get_LocationURL(BSTR* url) = 0;

 protected:
  ~IWebBrowser2() = default;
};

// The page's script window: GetIDsOfNames and Invoke (property get, method call) reach the page's
// global objects; a property that is an object answers another such IDispatch.
struct IHTMLWindow2 : IDispatch {
  using Base = IDispatch;
  static constexpr const IID& iid = IID_IHTMLWindow2;

 protected:
  ~IHTMLWindow2() = default;
};

struct IHTMLDocument2 : IDispatch {
  using Base = IDispatch;
  static constexpr const IID& iid = IID_IHTMLDocument2;
  virtual HRESULT get_parentWindow(IHTMLWindow2** window) = 0;

 protected:
  ~IHTMLDocument2() = default;
};

struct IDropTarget : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& iid = IID_IDropTarget;

 protected:
  ~IDropTarget() = default;
};
struct IDataObject : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& iid = IID_IDataObject;

 protected:
  ~IDataObject() = default;
};

struct DOCHOSTUIINFO {
  ULONG cbSize;
  DWORD dwFlags;
  DWORD dwDoubleClick;
  OLECHAR* pchHostCss;
  OLECHAR* pchHostNS;
};

// The host's answers to the document's questions (installed with ICustomDoc::SetUIHandler).
struct IDocHostUIHandler : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& iid = IID_IDocHostUIHandler;
  virtual HRESULT ShowContextMenu(DWORD id, POINT* point, IUnknown* commandTarget, IDispatch* object) = 0;
  virtual HRESULT GetHostInfo(DOCHOSTUIINFO* info) = 0;
  virtual HRESULT ShowUI(DWORD id, IOleInPlaceActiveObject* activeObject, IOleCommandTarget* commandTarget,
                         IOleInPlaceFrame* frame, IOleInPlaceUIWindow* document) = 0;
  virtual HRESULT HideUI() = 0;
  virtual HRESULT UpdateUI() = 0;
  virtual HRESULT EnableModeless(BOOL enable) = 0;
  virtual HRESULT OnDocWindowActivate(BOOL activate) = 0;
  virtual HRESULT OnFrameWindowActivate(BOOL activate) = 0;
  virtual HRESULT ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frameWindow) = 0;
  virtual HRESULT TranslateAccelerator(LPMSG message, const GUID* group, DWORD command) = 0;
  virtual HRESULT GetOptionKeyPath(LPOLESTR* key, DWORD reserved) = 0;
  virtual HRESULT GetDropTarget(IDropTarget* dropTarget, IDropTarget** result) = 0;
  // The object the page reaches as window.external (S_OK), or S_FALSE / a failure for none.
  virtual HRESULT GetExternal(IDispatch** external) = 0;
  virtual HRESULT TranslateUrl(DWORD translate, LPWSTR url, LPWSTR* result) = 0;
  virtual HRESULT FilterDataObject(IDataObject* object, IDataObject** result) = 0;

 protected:
  ~IDocHostUIHandler() = default;
};

struct ICustomDoc : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& iid = IID_ICustomDoc;
  virtual HRESULT SetUIHandler(IDocHostUIHandler* handler) = 0;

 protected:
  ~ICustomDoc() = default;
};

// Page scripts call window.external members as functions, so the browser must give the page its
// function names before the page's scripts run; it cannot ask a dispatch object for its names.
// A window.external object that implements this lists the names it may offer; the browser asks
// its GetIDsOfNames about each and the page sees as functions exactly the names accepted.
struct IExternalNameSource : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& iid = IID_IExternalNameSource;
  virtual HRESULT GetExternalNameCandidates(std::vector<std::wstring>* names) = 0;

 protected:
  ~IExternalNameSource() = default;
};

// Every frame of a page, and every page the browser goes on to, can call window.external; only the
// window.external object knows which documents it serves. A window.external object that
// implements this is asked before each call with what the browser knows of the calling document:
// whether it is the top frame's and its origin ("https://host:port", the port only when not the
// scheme's default; empty when unknown). S_OK lets the call run; any other answer drops it.
// Without this interface every call runs.
struct IExternalCallGate : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& iid = IID_IExternalCallGate;
  virtual HRESULT AllowsExternalCall(const std::wstring& name, bool topFrame, const std::string& origin) = 0;

 protected:
  ~IExternalCallGate() = default;
};

struct IBindCtx : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& iid = IID_IBindCtx;

 protected:
  ~IBindCtx() = default;
};

// Names a resource by its address.
struct IMoniker : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& iid = IID_IMoniker;
  // The address, allocated with CoTaskMemAlloc (the caller frees it with CoTaskMemFree).
  virtual HRESULT GetDisplayName(IBindCtx* context, IMoniker* left, LPOLESTR* name) = 0;

 protected:
  ~IMoniker() = default;
};

struct BINDINFO {
  ULONG cbSize;
  LPWSTR szExtraInfo;
  DWORD grfBindInfoF;
  DWORD dwBindVerb;
  LPWSTR szCustomVerb;
};
inline constexpr DWORD BINDVERB_GET = 0;

struct IDownloadManager : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& iid = IID_IDownloadManager;
  virtual HRESULT Download(IMoniker* moniker, IBindCtx* context, DWORD bindVerb, LONG bindFlags, BINDINFO* bindInfo,
                           LPCOLESTR headers, LPCOLESTR redirect, UINT codePage) = 0;

 protected:
  ~IDownloadManager() = default;
};

struct IConnectionPoint : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& iid = IID_IConnectionPoint;
  virtual HRESULT GetConnectionInterface(IID* iid) = 0;
  // `sink` must answer the event interface or IDispatch; events then reach its Invoke.
  virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
  virtual HRESULT Unadvise(DWORD cookie) = 0;

 protected:
  ~IConnectionPoint() = default;
};

struct IConnectionPointContainer : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& iid = IID_IConnectionPointContainer;
  virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;

 protected:
  ~IConnectionPointContainer() = default;
};
