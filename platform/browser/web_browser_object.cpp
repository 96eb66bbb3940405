/*
 * Implements the embeddable web browser object's OLE side. A container sets a client site, DoVerb
 * puts a child view window in the host's or in-place site's window, SetObjectRects moves it, and
 * InPlaceDeactivate or Close takes it down. Navigate2 makes the page on first use through
 * EnsurePage, which asks the host's UI handler for its info and window.external names, and gives
 * the page a poster to the owner thread and an opener for new windows. Draw scales the page's
 * latest picture into the given rectangle with cairo. The shared ScriptHostLink and EventSinks let
 * handed-out documents and connection points outlive the object.
 */
#include "platform/browser/web_browser_object.h"

#include <cairo.h>

#include <algorithm>

#include "platform/browser/web_browser.h"
#include "platform/codepage/codepage.h"
#include "platform/com/com_runtime.h"
#include "platform/gdi/gdi_object.h"
#include "platform/kernel/debug_output.h"
#include "platform/shell/shell_execute.h"
#include "platform/window/paint.h"
#include "platform/window/window.h"

namespace platform::browser {

HWND CreateViewWindow(HWND parent, const RECT& position, WebBrowserObject* object);  // web_browser_view.cpp

// QueryInterface adds the caller's reference and Release drops the one from construction, so for
// an unsupported iid the object is freed and the error is returned.
HRESULT CreateWebBrowser(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  auto* browser = new WebBrowserObject;
  HRESULT result = browser->QueryInterface(iid, object);
  browser->Release();
  return result;
}

WebBrowserObject::WebBrowserObject()
    : link_(std::make_shared<ScriptHostLink>()), sinks_(std::make_shared<EventSinks>()) {
  // link_ and sinks_ are shared so that documents and connection points given out can keep them
  // after this object is gone; link_->host is how they reach the object while it lives.
  link_->host = this;
}

WebBrowserObject::~WebBrowserObject() {
  link_->host = nullptr;  // documents and windows handed out fail from now on
  page_.reset();          // no page event is delivered after this
  DestroyView();
}

// Embedding.

HRESULT WebBrowserObject::SetClientSite(IOleClientSite* site) {
  // The comma expression takes the reference that Adopt then owns; a null site releases the old
  // one.
  site_ = site ? ComPtr<IOleClientSite>::Adopt((site->AddRef(), site)) : ComPtr<IOleClientSite>();
  return S_OK;
}

HRESULT WebBrowserObject::GetClientSite(IOleClientSite** site) {
  if (!site) return E_POINTER;
  *site = site_.share();
  return S_OK;
}

HRESULT WebBrowserObject::SetHostNames(LPCOLESTR, LPCOLESTR) { return S_OK; }

// The page goes first so no page event arrives during teardown, and site_ goes only after
// InPlaceDeactivate, which needs it to tell the in-place site.
HRESULT WebBrowserObject::Close(DWORD) {
  page_.reset();
  InPlaceDeactivate();
  uiHandler_.reset();
  external_.reset();
  document_.reset();
  frames_.clear();
  site_.reset();
  viewSink_.reset();
  return S_OK;
}

HRESULT WebBrowserObject::DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent, LPCRECT position) {
  // Only the activation verbs are handled; any other returns E_NOTIMPL.
  if (verb != OLEIVERB_INPLACEACTIVATE && verb != OLEIVERB_SHOW && verb != OLEIVERB_PRIMARY) return E_NOTIMPL;
  // A site passed here is taken only when none was set before.
  if (site && !site_) SetClientSite(site);
  // An existing view means the object is already active, so a repeat call changes nothing, not
  // even the position.
  if (view_) return S_OK;
  ComPtr<IOleInPlaceSite> inPlace;
  if (site_) site_->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(inPlace.put()));
  HWND host = parent;
  RECT where = position ? *position : RECT{};
  // An in-place site overrides the parent and rectangle from the arguments with its own window and
  // GetWindowContext position; if it refuses activation, the verb fails.
  if (inPlace) {
    if (inPlace->CanInPlaceActivate() != S_OK) return E_FAIL;
    inPlace->OnInPlaceActivate();
    HWND siteWindow = nullptr;
    if (SUCCEEDED(inPlace->GetWindow(&siteWindow)) && siteWindow) host = siteWindow;
    RECT pos{}, clip{};
    ComPtr<IOleInPlaceFrame> frame;
    ComPtr<IOleInPlaceUIWindow> document;
    if (SUCCEEDED(inPlace->GetWindowContext(frame.put(), document.put(), &pos, &clip))) where = pos;
  }
  // With neither a site window nor a parent there is nowhere to put the view.
  if (!host) return E_INVALIDARG;
  position_ = where;
  // CreateViewWindow clamps the size to at least 1x1, while position_ keeps the raw rectangle.
  view_ = CreateViewWindow(host, position_, this);
  return view_ ? S_OK : E_FAIL;
}

HRESULT WebBrowserObject::GetMiscStatus(DWORD, DWORD* status) {
  if (!status) return E_POINTER;
  *status = OLEMISC_SETCLIENTSITEFIRST;
  return S_OK;
}

HRESULT WebBrowserObject::SetExtent(DWORD aspect, SIZEL* size) {
  if (aspect != DVASPECT_CONTENT) return E_INVALIDARG;
  if (!size) return E_POINTER;
  // Stored only to be returned by both GetExtent overloads; it neither resizes the view nor the
  // page.
  extent_ = *size;
  return S_OK;
}

HRESULT WebBrowserObject::GetExtent(DWORD aspect, SIZEL* size) {
  if (aspect != DVASPECT_CONTENT) return E_INVALIDARG;
  if (!size) return E_POINTER;
  *size = extent_;
  return S_OK;
}

HRESULT WebBrowserObject::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = view_;
  return view_ ? S_OK : E_FAIL;
}

HRESULT WebBrowserObject::InPlaceDeactivate() {
  // Without a view nothing is active, and the site is not told.
  if (!view_) return S_OK;
  DestroyView();
  ComPtr<IOleInPlaceSite> inPlace;
  if (site_ && SUCCEEDED(site_->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(inPlace.put()))))
    inPlace->OnInPlaceDeactivate();
  return S_OK;
}

// Reached from the view's WM_DESTROY when the window dies without DestroyView, for example
// together with its parent.
void WebBrowserObject::OnViewDestroyed() {
  view_ = nullptr;
  page_.reset();
}

void WebBrowserObject::DestroyView() {
  if (HWND view = view_) {
    view_ = nullptr;
    // Cleared before DestroyWindow so WM_DESTROY finds no object and does not call OnViewDestroyed
    // during this teardown.
    SetWindowLongPtrW(view, GWLP_USERDATA, 0);
    DestroyWindow(view);
  }
}

HRESULT WebBrowserObject::SetObjectRects(LPCRECT position, LPCRECT) {
  if (!position) return E_POINTER;
  // The page is at least 1x1: a first placement at that size is no new size for it.
  const int oldWidth = std::max<LONG>(1, position_.right - position_.left);
  const int oldHeight = std::max<LONG>(1, position_.bottom - position_.top);
  position_ = *position;
  const int width = std::max<LONG>(1, position_.right - position_.left);
  const int height = std::max<LONG>(1, position_.bottom - position_.top);
  // For example, a first placement of 0,0,800,600 after the empty default compares 1x1 with
  // 800x600 and resizes; the same rectangle again does not.
  const bool resized = width != oldWidth || height != oldHeight;
  // The view always gets the clamped size, never a zero one.
  if (view_) MoveWindow(view_, position_.left, position_.top, width, height, TRUE);
  // Layouts place the object again and again; the page only hears of a new size.
  if (page_ && resized) page_->Resize(width, height);
  return S_OK;
}

// Drawing.

HRESULT WebBrowserObject::Draw(DWORD aspect, LONG, void*, void*, HDC, HDC drawDC, LPCRECT bounds, LPCRECT, void*,
                               ULONG_PTR) {
  // The picture's pixels are wrapped as an ARGB32 surface with stride width*4, not copied, and
  // scaled to fill bounds.
  if (aspect != DVASPECT_CONTENT) return E_INVALIDARG;
  if (!drawDC || !bounds) return E_INVALIDARG;
  auto* dc = gdi::Dc(drawDC);
  if (!dc || !dc->target) return E_INVALIDARG;
  auto picture = page_ ? page_->LatestPicture() : nullptr;
  // No page or no picture leaves the target untouched and still reports success.
  if (!picture || picture->width <= 0 || picture->height <= 0) return S_OK;  // nothing shown yet
  const int width = bounds->right - bounds->left, height = bounds->bottom - bounds->top;
  if (width <= 0 || height <= 0) return S_OK;
  cairo_surface_t* source =
      cairo_image_surface_create_for_data(const_cast<unsigned char*>(picture->pixels.data()), CAIRO_FORMAT_ARGB32,
                                          picture->width, picture->height, picture->width * 4);
  {
    gdi::Drawing drawing(*dc, *bounds);
    cairo_t* cr = drawing.cr;
    cairo_rectangle(cr, bounds->left, bounds->top, width, height);
    cairo_clip(cr);
    cairo_translate(cr, bounds->left, bounds->top);
    if (width != picture->width || height != picture->height)
      cairo_scale(cr, static_cast<double>(width) / picture->width, static_cast<double>(height) / picture->height);
    cairo_set_source_surface(cr, source, 0, 0);
    // SOURCE replaces the destination pixels, alpha included, instead of blending the picture over
    // them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
  }
  cairo_surface_destroy(source);
  return S_OK;
}

HRESULT WebBrowserObject::GetExtent(DWORD aspect, LONG, void*, SIZEL* size) { return GetExtent(aspect, size); }

HRESULT WebBrowserObject::SetAdvise(DWORD aspects, DWORD, IAdviseSink* sink) {
  // A sink must include the content aspect; a null sink clears the old one whatever the aspects.
  if (sink && !(aspects & DVASPECT_CONTENT)) return E_INVALIDARG;
  viewSink_ = sink ? ComPtr<IAdviseSink>::Adopt((sink->AddRef(), sink)) : ComPtr<IAdviseSink>();
  return S_OK;
}

// IDispatch of the browser itself.

HRESULT WebBrowserObject::GetTypeInfoCount(UINT* count) { return NoTypeInfoCount(count); }
HRESULT WebBrowserObject::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
HRESULT WebBrowserObject::GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) {
  return NoMemberNames(count, ids);
}
// Since no member is found by name, every id is refused.
HRESULT WebBrowserObject::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return DISP_E_MEMBERNOTFOUND;
}

// Navigation.

HRESULT WebBrowserObject::Navigate2(VARIANT* url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData,
                                    VARIANT* headers) {
  if (!url) return E_POINTER;
  // A by-reference variant is followed one level to its target.
  const VARIANT* address = url->vt == (VT_BYREF | VT_VARIANT) ? url->pvarVal : url;
  if (!address || address->vt != VT_BSTR || !address->bstrVal) return E_INVALIDARG;
  // Flags, frames, post data and headers are not supported; an empty variant is no value.
  for (VARIANT* unsupported : {flags, targetFrameName, postData, headers})
    if (unsupported && unsupported->vt != VT_EMPTY && unsupported->vt != VT_NULL) return E_NOTIMPL;
  // The page is made on the first navigation; if the browser cannot start, the call gives E_FAIL.
  if (!EnsurePage()) return E_FAIL;
  std::string target = ToUtf8(address->bstrVal);
  // The host may give another address for it.
  if (auto handler = UIHandler()) {
    // Copied because TranslateUrl takes a writable pointer.
    std::wstring original = address->bstrVal;
    LPWSTR translated = nullptr;
    // Only S_OK with a result replaces the target; any returned string is freed either way.
    if (handler->TranslateUrl(0, original.data(), &translated) == S_OK && translated) target = ToUtf8(translated);
    if (translated) CoTaskMemFree(translated);
  }
  page_->Navigate(target);
  return S_OK;
}

HRESULT WebBrowserObject::get_Document(IDispatch** document) {
  if (!document) return E_POINTER;
  *document = document_ ? static_cast<IHTMLDocument2*>(document_.share()) : nullptr;
  return document_ ? S_OK : S_FALSE;
}

HRESULT WebBrowserObject::get_LocationURL(BSTR* url) {
  if (!url) return E_POINTER;
  *url = SysAllocString(FromUtf8(locationUrl_).c_str());
  return S_OK;
}

HRESULT WebBrowserObject::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
  if (!point) return E_POINTER;
  *point = nullptr;
  if (iid != DIID_DWebBrowserEvents2) return CONNECT_E_NOCONNECTION;
  *point = new ConnectionPoint(sinks_);
  return S_OK;
}

// The page.

bool WebBrowserObject::EnsurePage() {
  // Repeat calls reuse the page; a failed start is logged and tried again on the next call.
  if (page_) return true;
  std::string error;
  auto browser = Browser::Shared(&error);
  if (!browser) {
    OutputDebugStringA(("web browser: " + error).c_str());
    return false;
  }
  PageOptions options;
  // Before any placement position_ is empty, so the page starts at 1x1.
  options.width = std::max<LONG>(1, position_.right - position_.left);
  options.height = std::max<LONG>(1, position_.bottom - position_.top);
  if (auto handler = UIHandler()) {
    // Asked as the platform browser asks; this browser has no borders, scroll bar or theme options to apply.
    DOCHOSTUIINFO info{sizeof(DOCHOSTUIINFO), 0, 0, nullptr, nullptr};
    handler->GetHostInfo(&info);
    if (info.pchHostCss) CoTaskMemFree(info.pchHostCss);
    if (info.pchHostNS) CoTaskMemFree(info.pchHostNS);
  }
  // Refreshed first so the names given to the page match the current handler.
  RefreshExternal();
  options.externalNames = ExternalNames();
  // The page's calls are posted through a copy of owner_, which brings them to the owner thread.
  options.post = [owner = owner_](std::function<void()> call) { owner.Post(std::move(call)); };
  // A new window nobody cancelled (and asked for from a click or a key: OnNewWindow) opens in the
  // system's browser; ShellExecuteW takes web addresses only.
  options.openNewWindow = [](const std::string& url) {
    ShellExecuteW(nullptr, L"open", FromUtf8(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  };
  // The object itself receives the page's events.
  page_ = Page::Create(std::move(browser), std::move(options), static_cast<PageEvents*>(this), error);
  if (!page_) OutputDebugStringA(("web browser: " + error).c_str());
  return page_ != nullptr;
}

void WebBrowserObject::InstallUIHandler(IDocHostUIHandler* handler) {
  // Same reference-taking as SetClientSite; external_ follows the new handler at once.
  uiHandler_ = handler ? ComPtr<IDocHostUIHandler>::Adopt((handler->AddRef(), handler)) : ComPtr<IDocHostUIHandler>();
  RefreshExternal();
}

void WebBrowserObject::RefreshExternal() {
  ComPtr<IDocHostUIHandler> handler = UIHandler();
  ComPtr<IDispatch> external;
  // Only S_OK counts; any other answer, or no handler at all, leaves external_ null.
  if (handler && handler->GetExternal(external.put()) != S_OK) external.reset();
  external_ = external;
}

std::vector<std::string> WebBrowserObject::ExternalNames() {
  std::vector<std::string> names;
  if (!external_) return names;
  ComPtr<IExternalNameSource> source;
  // An external object without IExternalNameSource offers the page no names.
  if (FAILED(external_->QueryInterface(IID_IExternalNameSource, reinterpret_cast<void**>(source.put()))) || !source)
    return names;
  std::vector<std::wstring> candidates;
  if (FAILED(source->GetExternalNameCandidates(&candidates))) return names;
  for (const auto& candidate : candidates) {
    // Copied because GetIDsOfNames takes writable strings.
    std::wstring name = candidate;
    LPOLESTR list[] = {name.data()};
    DISPID id = DISPID_UNKNOWN;
    // Only what the object itself accepts becomes callable.
    if (external_->GetIDsOfNames(IID_NULL, list, 1, LOCALE_USER_DEFAULT, &id) == S_OK) names.push_back(ToUtf8(name));
  }
  return names;
}

IDispatch* WebBrowserObject::FrameObject(const std::string& frameId) {
  // operator[] makes the entry on first use; the FrameDispatch stays owned by frames_ until Close
  // clears it, so the returned pointer carries no reference.
  auto& frame = frames_[frameId];
  if (!frame) frame = ComPtr<IDispatch>::Adopt(new FrameDispatch);
  return frame.get();
}

}  // namespace platform::browser
