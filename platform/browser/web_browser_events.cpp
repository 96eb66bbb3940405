// Page events turned into DWebBrowserEvents2 calls (arguments last first, as receivers expect)
// and into the host's questions (command target, download manager, window.external).
#include <algorithm>
#include <array>

#include "platform/browser/url_moniker.h"
#include "platform/browser/web_browser_object.h"
#include "platform/codepage/codepage.h"
#include "platform/com/variant_values.h"
#include "platform/kernel/debug_output.h"
#include "platform/window/paint.h"

namespace platform::browser {

namespace {

// Owns the strings of one event's arguments for the length of the call.
class EventArguments {
 public:
  EventArguments() = default;
  EventArguments(const EventArguments&) = delete;
  EventArguments& operator=(const EventArguments&) = delete;
  ~EventArguments() {
    for (BSTR text : strings_) SysFreeString(text);
  }
  BSTR Text(const std::string& utf8) {
    strings_.push_back(SysAllocString(FromUtf8(utf8).c_str()));
    return strings_.back();
  }
  // A variant holding a string, or an empty variant for an empty text.
  VARIANT Value(const std::string& utf8, bool emptyWhenBlank = false) {
    VARIANT v;
    VariantInit(&v);
    if (emptyWhenBlank && utf8.empty()) return v;
    v.vt = VT_BSTR;
    v.bstrVal = Text(utf8);
    return v;
  }

 private:
  std::vector<BSTR> strings_;
};

// Fires event `Id` with its arguments given first to last.
template <DISPID Id, class... Arguments>
void Fire(EventSinks& sinks, Arguments... args) {
  static_assert(sizeof...(Arguments) == BrowserEventArgumentCount(Id), "the event's arguments");
  std::array<VARIANT, sizeof...(Arguments)> reversed{args...};
  std::reverse(reversed.begin(), reversed.end());
  DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  sinks.Fire(Id, params);
}

// The platform's codes for a failed navigation.
constexpr LONG kCannotConnect = static_cast<LONG>(0x800C0002u);
constexpr LONG kResourceNotFound = static_cast<LONG>(0x800C0005u);
constexpr LONG kDownloadFailure = static_cast<LONG>(0x800C0008u);

LONG StatusCodeOf(const NavigationFailure& failure) {
  if (failure.httpStatus) return failure.httpStatus;
  if (failure.errorText == "net::ERR_CONNECTION_REFUSED" || failure.errorText == "net::ERR_CONNECTION_RESET" ||
      failure.errorText == "net::ERR_ADDRESS_UNREACHABLE")
    return kCannotConnect;
  if (failure.errorText == "net::ERR_NAME_NOT_RESOLVED" || failure.errorText == "net::ERR_FILE_NOT_FOUND")
    return kResourceNotFound;
  return kDownloadFailure;
}

}  // namespace

void WebBrowserObject::OnBeforeNavigate(const NavigationRequest& request, bool& cancel) {
  auto alive = KeepAlive();
  if (request.topFrame) {
    EventArguments strings;
    Fire<DISPID_STATUSTEXTCHANGE>(*sinks_, strings.Value(request.url));
  }
  EventArguments strings;
  VARIANT url = strings.Value(request.url);
  VARIANT flags = LongVariant(0);
  VARIANT target = strings.Value(request.topFrame ? std::string() : request.frameId, true);
  VARIANT postData = strings.Value(request.postData, true);
  VARIANT headers = strings.Value(request.headers, true);
  VARIANT_BOOL cancelFlag = VARIANT_FALSE;
  IDispatch* disp = request.topFrame ? TopDispatch() : FrameObject(request.frameId);
  Fire<DISPID_BEFORENAVIGATE2>(*sinks_, DispatchVariant(disp), VariantReference(&url), VariantReference(&flags),
                               VariantReference(&target), VariantReference(&postData), VariantReference(&headers),
                               BoolReference(&cancelFlag));
  cancel = cancelFlag != VARIANT_FALSE;
}

void WebBrowserObject::OnNavigateComplete(const NavigationDone& done) {
  auto alive = KeepAlive();
  IDispatch* disp = TopDispatch();
  if (done.topFrame) {
    // A new document; the host installs its handler on it from inside this event.
    document_ = ComPtr<Document>::Adopt(new Document(link_));
    locationUrl_ = done.url;
    ++topDocuments_;
  } else {
    disp = FrameObject(done.frameId);
  }
  EventArguments strings;
  VARIANT url = strings.Value(done.url);
  Fire<DISPID_NAVIGATECOMPLETE2>(*sinks_, DispatchVariant(disp), VariantReference(&url));
  if (done.topFrame) {
    VARIANT back = LongVariant(CSC_NAVIGATEBACK);
    VARIANT_BOOL enable = topDocuments_ > 1 ? VARIANT_TRUE : VARIANT_FALSE;
    VARIANT enabled;
    VariantInit(&enabled);
    enabled.vt = VT_BOOL;
    enabled.boolVal = enable;
    Fire<DISPID_COMMANDSTATECHANGE>(*sinks_, back, enabled);
  }
}

void WebBrowserObject::OnDocumentComplete(const std::string& url) {
  auto alive = KeepAlive();
  EventArguments strings;
  VARIANT address = strings.Value(url);
  Fire<DISPID_DOCUMENTCOMPLETE>(*sinks_, DispatchVariant(TopDispatch()), VariantReference(&address));
  Fire<DISPID_STATUSTEXTCHANGE>(*sinks_, strings.Value(std::string()));
}

void WebBrowserObject::OnNavigateError(const NavigationFailure& failure) {
  auto alive = KeepAlive();
  EventArguments strings;
  VARIANT url = strings.Value(failure.url);
  VARIANT target = strings.Value(failure.topFrame ? std::string() : failure.frameId, true);
  VARIANT status = LongVariant(StatusCodeOf(failure));
  VARIANT_BOOL cancelFlag = VARIANT_FALSE;
  IDispatch* disp = failure.topFrame ? TopDispatch() : FrameObject(failure.frameId);
  Fire<DISPID_NAVIGATEERROR>(*sinks_, DispatchVariant(disp), VariantReference(&url), VariantReference(&target),
                             VariantReference(&status), BoolReference(&cancelFlag));
}

void WebBrowserObject::OnNewWindow(const NewWindowRequest& request, bool& cancel) {
  auto alive = KeepAlive();
  EventArguments strings;
  IDispatch* newWindow = nullptr;
  VARIANT_BOOL cancelFlag = VARIANT_FALSE;
  VARIANT windowRef;
  VariantInit(&windowRef);
  windowRef.vt = VT_BYREF | VT_DISPATCH;
  windowRef.ppdispVal = &newWindow;
  VARIANT flags = LongVariant(static_cast<LONG>(request.userGesture ? NWMF_USERINITED : 0));
  Fire<DISPID_NEWWINDOW3>(*sinks_, windowRef, BoolReference(&cancelFlag), flags, strings.Value(request.contextUrl),
                          strings.Value(request.url));
  // A receiver may hand over a window object for the page; this browser has none to give it.
  if (newWindow) newWindow->Release();
  cancel = cancelFlag != VARIANT_FALSE;
  // What is not cancelled reaches the system's browser: a page may send the player there only
  // from a click or a key, never at will.
  if (!cancel && !request.userGesture) {
    OutputDebugStringA("web browser: a new window the page asked for without a click or key is not opened");
    cancel = true;
  }
}

void WebBrowserObject::OnExternalCall(const ExternalCall& call) {
  auto alive = KeepAlive();
  if (!external_) return;
  std::wstring name = FromUtf8(call.name);
  LPOLESTR names[] = {name.data()};
  DISPID id = DISPID_UNKNOWN;
  if (external_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id) != S_OK) return;
  ComPtr<IExternalCallGate> gate;
  if (SUCCEEDED(external_->QueryInterface(IID_IExternalCallGate, reinterpret_cast<void**>(gate.put()))) && gate &&
      gate->AllowsExternalCall(name, call.topFrame, call.origin) != S_OK)
    return;
  EventArguments strings;
  std::vector<VARIANT> args;
  for (auto it = call.args.rbegin(); it != call.args.rend(); ++it) args.push_back(strings.Value(*it));
  DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
  VARIANT result;
  VariantInit(&result);
  ComPtr<IDispatch> external = external_;  // the call may replace the handler
  external->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
  VariantClear(&result);
}

void WebBrowserObject::OnScriptError(const std::string&) {
  auto alive = KeepAlive();
  // The host decides whether scripts go on; this browser never shows a dialog either way, and the
  // page's scripts always go on.
  auto target = HostInterface<IOleCommandTarget>();
  if (!target) return;
  VARIANT in, out;
  VariantInit(&in);
  VariantInit(&out);
  if (document_) {
    in.vt = VT_UNKNOWN;
    in.punkVal = static_cast<IHTMLDocument2*>(document_.get());
  }
  target->Exec(&CGID_DocHostCommandHandler, OLECMDID_SHOWSCRIPTERROR, 0, &in, &out);
  VariantClear(&out);
}

void WebBrowserObject::OnDownload(const DownloadRequest& download) {
  auto alive = KeepAlive();
  // The browser has refused to save the file; the host's download manager hears of it.
  auto provider = HostInterface<IServiceProvider>();
  if (!provider) return;
  ComPtr<IDownloadManager> manager;
  if (provider->QueryService(SID_SDownloadManager, IID_IDownloadManager, reinterpret_cast<void**>(manager.put())) !=
          S_OK ||
      !manager)
    return;
  auto moniker = ComPtr<IMoniker>::Adopt(new UrlMoniker(FromUtf8(download.url)));
  auto context = ComPtr<IBindCtx>::Adopt(new BindContext);
  BINDINFO info{sizeof(BINDINFO), nullptr, 0, BINDVERB_GET, nullptr};
  constexpr UINT kUtf8CodePage = 65001;
  manager->Download(moniker.get(), context.get(), BINDVERB_GET, 0, &info, nullptr, nullptr, kUtf8CodePage);
}

void WebBrowserObject::OnNewPicture() {
  auto alive = KeepAlive();
  if (view_) InvalidateRect(view_, nullptr, FALSE);
  if (auto sink = viewSink_) sink->OnViewChange(DVASPECT_CONTENT, -1);
}

}  // namespace platform::browser
