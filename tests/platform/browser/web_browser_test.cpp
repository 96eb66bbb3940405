// The web browser object against headless Chromium: embedding in a real X window, its events
// (ids, argument order, cancel flags), the host's questions, the page's script objects, the
// window.external bridge, keys and mouse, and drawing.
#include "platform/browser/web_browser.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"
#include "platform/com/com_runtime.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/debug_output.h"
#include "platform/shell/shell_link.h"
#include "platform/window/window.h"
#include "tests/support/browser_test_support.h"
#include "tests/support/private_display_suite.h"

namespace {

using namespace browser_test;
using platform::ComObject;
using platform::ComPtr;
using namespace std::chrono_literals;

// Serves the thread's messages until `done` holds; false when the time ran out.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = testing_support::kPatience) {
  // The deadline is fixed once, and done is tested before the deadline, so a condition that
  // already holds returns true at once.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MSG msg;
    // PeekMessageW does not block; an empty queue sleeps 2 ms and loops back to test done again.
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      std::this_thread::sleep_for(2ms);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}
void PumpFor(std::chrono::milliseconds time) {
  // The condition never holds, so this always pumps for the whole time and ignores the false it
  // gets back.
  PumpUntil([] { return false; }, time);
}

// A null BSTR becomes an empty string instead of being converted.
std::string Utf8(BSTR text) { return text ? platform::ToUtf8(text) : std::string(); }

// The text a variant argument carries (through a VT_BYREF | VT_VARIANT reference as events pass it).
std::string TextOf(const VARIANT& v) {
  // Only one level of reference is followed; a non-string value gives an empty string.
  const VARIANT& value = v.vt == (VT_BYREF | VT_VARIANT) ? *v.pvarVal : v;
  return value.vt == VT_BSTR ? Utf8(value.bstrVal) : std::string();
}

// The window.external object of the tests: offers candidate names, accepts only some of them,
// and records every call with its arguments (first to last).
class External : public ComObject<IDispatch, IExternalNameSource> {
 public:
  // Names handed out through GetExternalNameCandidates.
  std::vector<std::wstring> candidates;
  // Names GetIDsOfNames resolves; a name's DISPID is 300 plus its index here.
  std::vector<std::wstring> accepted;
  // One line per Invoke: the name, then each argument in call order.
  std::vector<std::string> calls;
  // Thread of the most recent Invoke, compared with the test thread.
  DWORD callThread = 0;

  HRESULT GetExternalNameCandidates(std::vector<std::wstring>* names) override {
    *names = candidates;
    return S_OK;
  }
  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return E_NOTIMPL;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Only the first name is looked up. With accepted {"login_success", "close_window", "report"},
  // "close_window" gets 301 and anything absent gets DISPID_UNKNOWN.
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
    auto it = std::find(accepted.begin(), accepted.end(), names[0]);
    if (it == accepted.end()) {
      ids[0] = DISPID_UNKNOWN;
      return DISP_E_UNKNOWNNAME;
    }
    ids[0] = 300 + static_cast<DISPID>(it - accepted.begin());
    return S_OK;
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    callThread = GetCurrentThreadId();
    // at() throws for a DISPID that was never handed out; calls that are not plain method calls
    // are marked in the line.
    std::string line = platform::ToUtf8(accepted.at(id - 300)) + (flags == DISPATCH_METHOD ? "" : " (not a method)");
    // rgvarg holds arguments last first, so counting down from cArgs - 1 records them in the order
    // the script passed them.
    for (UINT i = params->cArgs; i-- > 0;)
      line += params->rgvarg[i].vt == VT_BSTR ? " [" + Utf8(params->rgvarg[i].bstrVal) + "]" : " (not a string)";
    calls.push_back(line);
    return S_OK;
  }
};

// The embedding side: client site, in-place site and the host's answers.
class Host : public ComObject<IOleClientSite, IOleInPlaceSite, IDocHostUIHandler, IOleCommandTarget, IServiceProvider,
                              IDownloadManager> {
 public:
  HWND window = nullptr;
  RECT rect{};
  ComPtr<External> external;
  std::vector<std::string> execs;
  std::vector<std::string> downloads;
  std::vector<std::string> questions;
  // Zero keeps no key, since the test in TranslateAccelerator needs a non-zero value.
  WPARAM keptKey = 0;  // a key the host takes for itself

  HRESULT ShowObject() override { return S_OK; }
  HRESULT OnShowWindow(BOOL) override { return S_OK; }
  HRESULT GetWindow(HWND* out) override {
    *out = window;
    return S_OK;
  }
  HRESULT CanInPlaceActivate() override { return S_OK; }
  HRESULT OnInPlaceActivate() override { return S_OK; }
  HRESULT OnUIActivate() override { return S_OK; }
  // No frame or document window is offered; position and clip are both the host's whole rectangle.
  HRESULT GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos, LPRECT clip) override {
    *frame = nullptr;
    *doc = nullptr;
    *pos = *clip = rect;
    return S_OK;
  }
  HRESULT OnUIDeactivate(BOOL) override { return S_OK; }
  HRESULT OnInPlaceDeactivate() override { return S_OK; }
  HRESULT OnPosRectChange(LPCRECT) override { return S_OK; }

  HRESULT ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override {
    // Each request for a context menu is recorded, and S_OK tells the browser the host has dealt
    // with it.
    questions.push_back("context menu");
    return S_OK;
  }
  HRESULT GetHostInfo(DOCHOSTUIINFO* info) override {
    // Records 1 when the browser filled cbSize with the structure's size, so a correct call shows
    // as "host info 1".
    questions.push_back("host info " + std::to_string(info->cbSize == sizeof(DOCHOSTUIINFO)));
    return S_OK;
  }
  HRESULT ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                 IOleInPlaceUIWindow*) override {
    return S_OK;
  }
  HRESULT HideUI() override { return S_OK; }
  HRESULT UpdateUI() override { return S_OK; }
  HRESULT EnableModeless(BOOL) override { return S_OK; }
  HRESULT OnDocWindowActivate(BOOL) override { return S_OK; }
  HRESULT OnFrameWindowActivate(BOOL) override { return S_OK; }
  HRESULT ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
  HRESULT TranslateAccelerator(LPMSG msg, const GUID*, DWORD) override {
    // S_OK claims the key for the host; S_FALSE lets the browser handle it.
    return keptKey && msg->wParam == keptKey ? S_OK : S_FALSE;
  }
  HRESULT GetOptionKeyPath(LPOLESTR*, DWORD) override { return E_NOTIMPL; }
  HRESULT GetDropTarget(IDropTarget*, IDropTarget**) override { return E_NOTIMPL; }
  HRESULT GetExternal(IDispatch** out) override {
    *out = external ? static_cast<IDispatch*>(external.share()) : nullptr;
    return external ? S_OK : S_FALSE;
  }
  // Rewrites a URL ending in /renamed.html to end in /main.html, for example ".../renamed.html" to
  // ".../main.html". The copy includes its terminator and is allocated with CoTaskMemAlloc for the
  // caller to free. Any other URL gets S_FALSE and a null result.
  HRESULT TranslateUrl(DWORD, LPWSTR url, LPWSTR* out) override {
    *out = nullptr;
    std::wstring text = url;
    const std::wstring from = L"/renamed.html";
    if (text.size() < from.size() || text.compare(text.size() - from.size(), from.size(), from) != 0) return S_FALSE;
    text.replace(text.size() - from.size(), from.size(), L"/main.html");
    *out = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    std::wmemcpy(*out, text.c_str(), text.size() + 1);
    return S_OK;
  }
  HRESULT FilterDataObject(IDataObject*, IDataObject** out) override {
    *out = nullptr;
    return S_FALSE;
  }

  HRESULT QueryStatus(const GUID*, ULONG, OLECMD*, OLECMDTEXT*) override { return OLECMDERR_E_NOTSUPPORTED; }
  HRESULT Exec(const GUID* group, DWORD command, DWORD, VARIANT*, VARIANT* out) override {
    // Records each command with its group, and answers every one with VARIANT_TRUE; the
    // script-error test expects scripts to go on after this answer.
    execs.push_back(std::string(group && *group == CGID_DocHostCommandHandler ? "doc host " : "other ") +
                    std::to_string(command));
    out->vt = VT_BOOL;
    out->boolVal = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT QueryService(REFGUID service, REFIID iid, void** object) override {
    // Only the download manager is served, and through this object's own QueryInterface; every
    // other service is refused with a null pointer.
    if (service == SID_SDownloadManager && iid == IID_IDownloadManager) return QueryInterface(iid, object);
    *object = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT Download(IMoniker* moniker, IBindCtx*, DWORD verb, LONG, BINDINFO*, LPCOLESTR, LPCOLESTR, UINT) override {
    LPOLESTR name = nullptr;
    // Records the moniker's display name and the verb; the name is freed with CoTaskMemFree after
    // use.
    moniker->GetDisplayName(nullptr, nullptr, &name);
    downloads.push_back(platform::ToUtf8(name) + " verb " + std::to_string(verb));
    CoTaskMemFree(name);
    return S_OK;
  }
};

// Receives DWebBrowserEvents2; checks each event's argument layout and writes one line per event.
class Sink : public ComObject<IDispatch> {
 public:
  std::vector<std::string> lines;
  // One thread id per event received, all expected to be the test thread.
  std::vector<DWORD> threads;
  // Prefix stripped from URLs so the lines read as paths.
  std::string origin;
  // The top-level browser's IDispatch; events carrying this pointer are labelled "top", others
  // "frame".
  IDispatch* top = nullptr;
  // Both cancel hooks default to never cancelling; tests replace them to choose by URL.
  std::function<bool(const std::string&)> cancelNavigation = [](const std::string&) { return false; };
  std::function<bool(const std::string&)> cancelWindow = [](const std::string&) { return false; };
  // It may release the browser and clear top, which the release test relies on.
  std::function<void()> onTopComplete;  // runs inside the top document's NavigateComplete2

  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return E_NOTIMPL;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  // Each line starts with the event's dispatch id number, such as 250 for BeforeNavigate2,
  // followed by where it happened and the shortened URL.
  HRESULT Invoke(DISPID id, REFIID riid, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override {
    threads.push_back(GetCurrentThreadId());
    EXPECT_TRUE(riid == IID_NULL);
    VARIANT* a = p->rgvarg;  // last argument first
    switch (id) {
      case DISPID_BEFORENAVIGATE2: {
        EXPECT_EQ(p->cArgs, 7u);
        EXPECT_EQ(a[6].vt, VT_DISPATCH);
        // BeforeNavigate2 arguments, last first: a[6] is the frame's dispatch, a[5] the URL, a[4]
        // the flags, and a[0] the cancel flag by reference.
        for (int i = 1; i <= 5; ++i) EXPECT_EQ(a[i].vt, VT_BYREF | VT_VARIANT) << i;
        EXPECT_EQ(a[4].pvarVal->vt, VT_I4);
        EXPECT_EQ(a[0].vt, VT_BYREF | VT_BOOL);
        const std::string url = TextOf(a[5]);
        const bool cancel = cancelNavigation(url);
        // Writing VARIANT_TRUE through the reference is how the sink cancels the navigation.
        if (cancel) *a[0].pboolVal = VARIANT_TRUE;
        Add("250 " + Where(a[6].pdispVal) + " " + Short(url) + (cancel ? " cancelled" : ""));
        break;
      }
      case DISPID_NAVIGATECOMPLETE2:
        EXPECT_EQ(p->cArgs, 2u);
        EXPECT_EQ(a[1].vt, VT_DISPATCH);
        Add("252 " + Where(a[1].pdispVal) + " " + Short(TextOf(a[0])));
        // Only the top document's completion runs the hook; frame completions do not.
        if (a[1].pdispVal == top && onTopComplete) onTopComplete();
        break;
      case DISPID_DOCUMENTCOMPLETE:
        EXPECT_EQ(p->cArgs, 2u);
        Add("259 " + Where(a[1].pdispVal) + " " + Short(TextOf(a[0])));
        break;
      case DISPID_NAVIGATEERROR: {
        EXPECT_EQ(p->cArgs, 5u);
        EXPECT_EQ(a[0].vt, VT_BYREF | VT_BOOL);
        EXPECT_EQ(a[1].vt, VT_BYREF | VT_VARIANT);
        char status[16];
        // The status is printed as eight hex digits, so HTTP 404 appears as 00000194.
        std::snprintf(status, sizeof status, "%08X", static_cast<unsigned>(a[1].pvarVal->lVal));
        Add("271 " + Where(a[4].pdispVal) + " " + Short(TextOf(a[3])) + " " + status);
        break;
      }
      case DISPID_NEWWINDOW3: {
        EXPECT_EQ(p->cArgs, 5u);
        // NewWindow3 arguments, last first: a[4] the new window's dispatch slot, a[3] the cancel
        // flag, a[2] the flags, a[1] the page that asked and a[0] the requested URL.
        EXPECT_EQ(a[4].vt, VT_BYREF | VT_DISPATCH);
        EXPECT_EQ(a[3].vt, VT_BYREF | VT_BOOL);
        EXPECT_EQ(a[1].vt, VT_BSTR);
        EXPECT_EQ(a[0].vt, VT_BSTR);
        const std::string url = Utf8(a[0].bstrVal);
        const bool cancel = cancelWindow(url);
        if (cancel) *a[3].pboolVal = VARIANT_TRUE;
        // A user-initiated request adds " click" to the line, before any " cancelled".
        Add("273 " + Short(url) + " from " + Short(Utf8(a[1].bstrVal)) + (a[2].lVal & NWMF_USERINITED ? " click" : "") +
            (cancel ? " cancelled" : ""));
        break;
      }
      case DISPID_COMMANDSTATECHANGE:
        EXPECT_EQ(a[1].vt, VT_I4);
        EXPECT_EQ(a[0].vt, VT_BOOL);
        Add("105 " + std::to_string(a[1].lVal) + (a[0].boolVal ? " on" : " off"));
        break;
      case DISPID_STATUSTEXTCHANGE:
        EXPECT_EQ(a[0].vt, VT_BSTR);
        // Only the fact of a status change is recorded, not its text.
        Add("102");
        break;
      // Any other event id is recorded as unexpected rather than failing here.
      default: Add("unexpected " + std::to_string(id));
    }
    return S_OK;
  }
  bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
  std::vector<std::string> Starting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& line : lines)
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }

 private:
  void Add(std::string line) { lines.push_back(std::move(line)); }
  // A null dispatch reads "none".
  std::string Where(IDispatch* disp) const { return disp == top ? "top" : disp ? "frame" : "none"; }
  std::string Short(const std::string& url) const {
    // A URL from the test server loses the origin, for example origin + "/main.html" gives
    // "/main.html"; URLs elsewhere, such as the refused loopback address, stay whole.
    return url.rfind(origin, 0) == 0 ? url.substr(origin.size()) : url;
  }
};

LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(hwnd, msg, wp, lp); }

class WebBrowserTest : public testing_support::PrivateDisplaySuite {
 protected:
  // The private display and the window class are set up once for the whole suite, before any test
  // window is created.
  static void SetUpTestSuite() {
    StartDisplay("1024x768x24");
    WNDCLASSEXW wc;
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = L"WebBrowserTestHost";
    RegisterClassExW(&wc);
  }
  // The order matters: COM is initialised before any object is created. The client site is set
  // before in-place activation so the browser can ask the host for its window and rectangle. Top
  // is set before advising so the first events are labelled correctly.
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    // A 400 by 300 visible popup at the origin; the drawing and click coordinates in the tests
    // fall inside it.
    window_ = CreateWindowExW(0, L"WebBrowserTestHost", L"host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                              nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    host_ = ComPtr<Host>::Adopt(new Host);
    host_->window = window_;
    host_->rect = RECT{0, 0, 400, 300};
    sink_ = ComPtr<Sink>::Adopt(new Sink);
    // The server URL for an empty path, stripped from event URLs.
    sink_->origin = server_.Url("");
    ASSERT_EQ(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_ALL, IID_IOleObject,
                               reinterpret_cast<void**>(object_.put())),
              S_OK);
    ASSERT_EQ(object_->SetClientSite(host_.get()), S_OK);
    ASSERT_EQ(object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, host_.get(), 0, window_, &host_->rect), S_OK);
    ASSERT_EQ(object_->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(browser_.put())), S_OK);
    // Events for the top document carry this same pointer, which is what Where compares against.
    sink_->top = browser_.get();
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(object_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container.put())), S_OK);
    ASSERT_EQ(container->FindConnectionPoint(DIID_DWebBrowserEvents2, point_.put()), S_OK);
    ASSERT_EQ(point_->Advise(static_cast<IDispatch*>(sink_.get()), &cookie_), S_OK);
  }
  // Each step is guarded because a test may already have released the objects. Events are
  // disconnected before closing, so none reach the sink during shutdown. The client site is
  // cleared after Close, and CoUninitialize comes last.
  void TearDown() override {
    if (point_) point_->Unadvise(cookie_);
    point_.reset();
    browser_.reset();
    if (object_) {
      object_->Close(OLECLOSE_NOSAVE);
      object_->SetClientSite(nullptr);
    }
    object_.reset();
    if (window_) DestroyWindow(window_);
    CoUninitialize();
  }

  HRESULT Navigate(const std::string& path) {
    VARIANT url;
    VariantInit(&url);
    url.vt = VT_BSTR;
    // A path starting with "http" is used as it stands; anything else is resolved against the test
    // server.
    url.bstrVal = SysAllocString(platform::FromUtf8(path.rfind("http", 0) == 0 ? path : server_.Url(path)).c_str());
    HRESULT result = browser_->Navigate2(&url, nullptr, nullptr, nullptr, nullptr);
    // VariantClear frees the BSTR once Navigate2 has returned.
    VariantClear(&url);
    return result;
  }
  bool WaitFor(const std::string& line) {
    return PumpUntil([&] { return sink_->Has(line); });
  }
  // The page's script window, through the document.
  ComPtr<IDispatch> ScriptWindow() {
    ComPtr<IDispatch> document;
    EXPECT_EQ(browser_->get_Document(document.put()), S_OK);
    ComPtr<IHTMLDocument2> html;
    EXPECT_EQ(document->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(html.put())), S_OK);
    ComPtr<IHTMLWindow2> window;
    EXPECT_EQ(html->get_parentWindow(window.put()), S_OK);
    ComPtr<IDispatch> disp;
    EXPECT_EQ(window->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(disp.put())), S_OK);
    return disp;
  }
  static HRESULT IdOf(IDispatch* disp, const wchar_t* name, DISPID& id) {
    // GetIDsOfNames takes a non-const name pointer, so the name is copied into a writable buffer
    // first.
    std::wstring text = name;
    LPOLESTR names[] = {text.data()};
    return disp->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id);
  }
  // A property of the page's window read into a variant.
  HRESULT Property(const wchar_t* name, VARIANT& value) {
    auto window = ScriptWindow();
    DISPID id = DISPID_UNKNOWN;
    HRESULT result = IdOf(window.get(), name, id);
    if (result != S_OK) return result;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VariantInit(&value);
    return window->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr);
  }
  std::string StringProperty(const wchar_t* name) {
    VARIANT value;
    // The marker strings let a failing comparison show why no text came back.
    if (Property(name, value) != S_OK) return "<failed>";
    std::string text = value.vt == VT_BSTR ? Utf8(value.bstrVal) : "<not a string>";
    VariantClear(&value);
    return text;
  }

  PageServer server_;
  HWND window_ = nullptr;
  ComPtr<Host> host_;
  ComPtr<Sink> sink_;
  ComPtr<IOleObject> object_;
  ComPtr<IWebBrowser2> browser_;
  ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

TEST(ComRuntime, CreatesOnlyKnownClassesAndTheBrowserOnlyInsideCoInitialize) {
  // A fresh thread starts with no COM apartment, so browser creation must fail there while the
  // shell link still succeeds.
  std::thread([] {
    ComPtr<IUnknown> object;
    EXPECT_EQ(
        CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_ALL, IID_IOleObject, reinterpret_cast<void**>(object.put())),
        CO_E_NOTINITIALIZED);
    // A shell link has no events: it needs no apartment.
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                               reinterpret_cast<void**>(object.put())),
              S_OK);
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    // The second CoInitialize returns S_FALSE but still counts, so two CoUninitialize calls are
    // needed before the thread is uninitialised.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    const CLSID unknown = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    // A class id that no one registered is refused with REGDB_E_CLASSNOTREG.
    EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(object.put())),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                               reinterpret_cast<void**>(object.put())),
              S_OK);
    EXPECT_EQ(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_ALL, IID_IWebBrowser2,
                               reinterpret_cast<void**>(object.put())),
              S_OK);
    EXPECT_TRUE(object);
    object.reset();
    CoUninitialize();
    CoUninitialize();
    EXPECT_FALSE(CoIsThreadInitialized());
  }).join();

  CLSID parsed{};
  // The hex digits are read without regard to case.
  EXPECT_EQ(CLSIDFromString(L"{8856f961-340A-11D0-A96B-00C04FD705A2}", &parsed), S_OK);
  EXPECT_TRUE(parsed == CLSID_WebBrowser);
  // Rejected forms: no braces, trailing text, a non-hex digit, too few groups, and the empty
  // string.
  for (const wchar_t* bad : {L"8856F961-340A-11D0-A96B-00C04FD705A2", L"{8856F961-340A-11D0-A96B-00C04FD705A2}x",
                             L"{8856F961-340A-11D0-A96B-00C04FD705AZ}", L"{8856F961-340A-11D0-A96B}", L""})
    EXPECT_EQ(CLSIDFromString(bad, &parsed), E_INVALIDARG) << platform::ToUtf8(bad);
}

TEST(Automation, StringsKeepTheirLengthAndVariantsReleaseWhatTheyHold) {
  // The middle NUL is part of the string; the length comes from the argument, not from a search
  // for a terminator.
  const wchar_t text[] = {L'a', 0, L'b'};
  BSTR s = SysAllocStringLen(text, 3);
  EXPECT_EQ(SysStringLen(s), 3u);
  EXPECT_EQ(s[2], L'b');
  // A terminator follows the stored characters even though the length excludes it.
  EXPECT_EQ(s[3], 0);
  SysFreeString(s);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);

  auto external = ComPtr<External>::Adopt(new External);
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_DISPATCH;
  v.pdispVal = external.share();
  // share() added the variant's reference, so the count is the test's one, the variant's one and
  // this AddRef's one: 3.
  EXPECT_EQ(external->AddRef(), 3u);
  external->Release();
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);
  EXPECT_EQ(external->AddRef(), 2u);  // only the test's own reference (and this one) remain
  external->Release();
}

TEST_F(WebBrowserTest, EventsArriveOnTheCreatingThreadInOrderWithDocumentCompleteForTheTopOnly) {
  server_.Add("/main.html", "<html><body>main<iframe src='/frame.html'></iframe></body></html>");
  server_.Add("/frame.html", "<html><body>frame</body></html>");
  // The returned S_OK only says the request was accepted; the events show the rewrite.
  ASSERT_EQ(Navigate("/renamed.html"), S_OK);  // the host's TranslateUrl turns it into /main.html
  ASSERT_TRUE(WaitFor("259 top /main.html"));
  PumpFor(300ms);  // a frame's completion would come by now
  // The rewrite happens before any request, so the server never sees /renamed.html.
  EXPECT_EQ(server_.Hits("/renamed.html"), 0);
  // The host is asked for its info once and nothing else, which means no context menu.
  EXPECT_EQ(host_->questions, std::vector<std::string>{"host info 1"});

  const std::vector<std::string> expected = {"250 top /main.html", "252 top /main.html", "250 frame /frame.html",
                                             "252 frame /frame.html", "259 top /main.html"};
  std::vector<std::string> navigation;
  // Keeping lines that start with "25" selects the 250, 252 and 259 navigation events. They must
  // show the top before the frame, and DocumentComplete for the top alone.
  for (const auto& line : sink_->lines)
    if (line.rfind("25", 0) == 0) navigation.push_back(line);
  EXPECT_EQ(navigation, expected);
  EXPECT_TRUE(sink_->Has("105 2 off"));  // no page to go back to yet
  EXPECT_FALSE(sink_->Starting("102").empty());
  // Every event was delivered on the thread that created the browser.
  for (DWORD thread : sink_->threads) EXPECT_EQ(thread, GetCurrentThreadId());

  BSTR location = nullptr;
  ASSERT_EQ(browser_->get_LocationURL(&location), S_OK);
  EXPECT_EQ(Utf8(location), server_.Url("/main.html"));
  SysFreeString(location);
}

TEST_F(WebBrowserTest, TheHostMayLetGoOfTheObjectInsideAnEvent) {
  server_.Add("/bye.html", "<html><body>bye<iframe src='/bye-frame.html'></iframe></body></html>");
  server_.Add("/bye-frame.html", "<html><body>frame</body></html>");
  // The sink outlives the browser because the test fixture still holds it, and TearDown's guards
  // skip what was released here.
  sink_->onTopComplete = [&] {
    // What a window closing from its page does: disconnect, close and release the browser.
    point_->Unadvise(cookie_);
    point_.reset();
    browser_.reset();
    object_->Close(OLECLOSE_NOSAVE);
    object_->SetClientSite(nullptr);
    object_.reset();
    sink_->top = nullptr;
  };
  ASSERT_EQ(Navigate("/bye.html"), S_OK);
  // The hook runs inside NavigateComplete2 for the top, so the frame's events would otherwise
  // still follow.
  ASSERT_TRUE(PumpUntil([&] { return !object_; }));
  const auto seen = sink_->lines.size();
  PumpFor(500ms);
  EXPECT_EQ(sink_->lines.size(), seen);  // nothing after the object went
}

TEST_F(WebBrowserTest, CancelledNavigationNeverLeavesThePage) {
  server_.Add("/start.html", "<html><body><a id='go' href='/blocked.html'>go</a></body></html>");
  server_.Add("/blocked.html", "<html><body>blocked</body></html>");
  // Cancels any navigation whose URL contains "blocked", on the first BeforeNavigate2.
  sink_->cancelNavigation = [](const std::string& url) { return url.find("blocked") != std::string::npos; };
  ASSERT_EQ(Navigate("/start.html"), S_OK);
  ASSERT_TRUE(WaitFor("259 top /start.html"));
  ASSERT_EQ(Navigate("/blocked.html"), S_OK);
  ASSERT_TRUE(WaitFor("250 top /blocked.html cancelled"));
  PumpFor(500ms);
  // Cancelling in BeforeNavigate2 stops the request before it reaches the server, and no
  // NavigateComplete2 follows.
  EXPECT_EQ(server_.Hits("/blocked.html"), 0);
  EXPECT_TRUE(sink_->Starting("252 top /blocked").empty());
  BSTR location = nullptr;
  browser_->get_LocationURL(&location);
  EXPECT_EQ(Utf8(location), server_.Url("/start.html"));
  SysFreeString(location);
}

// New windows go to the host (273) either way; only those it does not cancel and the page asked
// for from a click reach the system browser, and of those only web addresses.
TEST_F(WebBrowserTest, NewWindowsOpenInTheSystemBrowserOnlyFromAClickUnlessCancelled) {
  testing_support::ScratchDir scratch;
  const auto opened = scratch / "opened.txt";
  // The opener appends its first argument as one line to opened.txt, so the file lists each
  // address handed to the system browser.
  const auto opener = scratch.write("opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + opened.string() + "\"\n");
  // Owner read, write and execute, so the script can run.
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  testing_support::ScopedEnv env("QELD_URL_OPENER", opener.string());

  // On load (no click), then one address per click.
  server_.Add("/opener.html",
              "<html><body style='margin:0;height:100%'><script>"
              "window.open('javascript:void(0)');"
              "window.open('/second.html');"
              "window.open('/third.html');"
              "var clicked = ['javascript:void(0)', 'qeldtest://run/game', '/third.html', '/fourth.html'];"
              "document.addEventListener('click', function () { window.open(clicked.shift()); });"
              "</script></body></html>");
  // Cancels javascript: addresses and any containing "third", whether or not they came from a
  // click.
  sink_->cancelWindow = [](const std::string& url) {
    return url.rfind("javascript", 0) == 0 || url.find("third") != std::string::npos;
  };
  platform::DebugCapture debug;
  ASSERT_EQ(Navigate("/opener.html"), S_OK);
  // All three windows asked for on load reach the host. Only /second.html is let through, and it
  // is refused for lack of a click.
  ASSERT_TRUE(WaitFor("273 javascript:void(0) from /opener.html cancelled"));
  ASSERT_TRUE(WaitFor("273 /second.html from /opener.html"));
  ASSERT_TRUE(WaitFor("273 /third.html from /opener.html cancelled"));
  // Only the one the host let through was refused for want of a click.
  EXPECT_EQ(debug.count("web browser: a new window the page asked for without a click or key is not opened"), 1u);

  ComPtr<IOleInPlaceActiveObject> active;
  ASSERT_EQ(object_->QueryInterface(IID_IOleInPlaceActiveObject, reinterpret_cast<void**>(active.put())), S_OK);
  HWND view = nullptr;
  ASSERT_EQ(active->GetWindow(&view), S_OK);
  // Each click shifts the page's next address. /fourth.html is the only clicked address that is
  // neither cancelled nor refused, so it alone should reach the opener.
  const std::pair<const char*, const char*> clicks[] = {
      {"javascript:void(0)", "273 javascript:void(0) from /opener.html click cancelled"},
      {"qeldtest://run/game", "273 qeldtest://run/game from /opener.html click"},  // the shell refuses it
      {"/third.html", "273 /third.html from /opener.html click cancelled"},
      {"/fourth.html", "273 /fourth.html from /opener.html click"},
  };
  for (const auto& [address, line] : clicks) {
    SCOPED_TRACE(address);
    // Press and release at (50, 50), inside the body that fills the view.
    SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 50));
    SendMessageW(view, WM_LBUTTONUP, 0, MAKELPARAM(50, 50));
    ASSERT_TRUE(WaitFor(line));
  }
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(opened); }));
  std::this_thread::sleep_for(300ms);  // a second opening would have been written by now
  // The windows asked for on load came before the click's: had one been opened, it would be here.
  EXPECT_EQ(testing_support::ReadFile(opened), server_.Url("/fourth.html") + "\n");
  EXPECT_EQ(debug.count("web browser: a new window the page asked for without a click or key is not opened"), 1u);
  EXPECT_EQ(server_.Hits("/second.html") + server_.Hits("/fourth.html"), 0);  // not loaded inside the launcher
}

// The error line carries the status as hex: a refused connection reports 800C0002, and an HTTP
// error reports its status code.
TEST_F(WebBrowserTest, RefusedConnectionIsANavigateErrorAndAHttpErrorCarriesItsStatus) {
  const std::string refused = testing_support::closedLoopbackUrl("/");
  ASSERT_EQ(Navigate(refused), S_OK);
  ASSERT_TRUE(WaitFor("271 top " + refused + " 800C0002"));
  ASSERT_EQ(Navigate("/missing.html"), S_OK);
  ASSERT_TRUE(WaitFor("271 top /missing.html 00000194"));  // 404
}

TEST_F(WebBrowserTest, ScriptErrorsAskTheHostAndShowNothingWhileScriptsGoOn) {
  host_->external = ComPtr<External>::Adopt(new External);
  // The same name is both offered and accepted, so window.external.report exists.
  host_->external->candidates = host_->external->accepted = {L"report"};
  server_.Add("/broken.html",
              "<html><body><script>setTimeout(function () { undefinedFunction(); }, 0);"
              "setTimeout(function () { alert('hidden'); confirm('hidden');"
              " window.external.report('still running'); }, 50);</script></body></html>");
  ASSERT_EQ(Navigate("/broken.html"), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return !host_->external->calls.empty(); }));
  // The report still ran after the error, and alert and confirm neither blocked it nor left a
  // trace.
  EXPECT_EQ(host_->external->calls, std::vector<std::string>{"report [still running]"});
  // Exactly one host command was asked, for the script error; the alert and confirm raised none.
  EXPECT_EQ(host_->execs, std::vector<std::string>{"doc host 40"});
}

TEST_F(WebBrowserTest, DownloadsReachTheHostsDownloadManagerAndNothingIsSaved) {
  server_.Add("/files.html",
              "<html><body><a id='get' href='/setup.bin'>get</a>"
              "<script>onload = function () { document.getElementById('get').click(); };</script>"
              "</body></html>");
  // The attachment header makes the link a download rather than a page.
  server_.Add("/setup.bin", std::string(50000, 'x'), "application/octet-stream",
              {{"Content-Disposition", "attachment; filename=\"setup.bin\""}});
  ASSERT_EQ(Navigate("/files.html"), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return !host_->downloads.empty(); }));
  // The download manager receives the full URL with verb 0.
  EXPECT_EQ(host_->downloads, std::vector<std::string>{server_.Url("/setup.bin") + " verb 0"});
  PumpFor(500ms);
  // No file with "setup" in its name appears anywhere under the private home, so the browser saved
  // nothing itself.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(PrivateHome::Root()))
    EXPECT_EQ(entry.path().filename().string().find("setup"), std::string::npos) << entry.path();
}

TEST_F(WebBrowserTest, ThePageWindowReachesGlobalObjectsAndCallsTheirFunctionsInOrder) {
  host_->external = ComPtr<External>::Adopt(new External);
  host_->external->candidates = host_->external->accepted = {L"echo"};
  server_.Add("/sdk.html",
              "<html><body><script>"
              "window.version = 'v1 \\u00e9';"
              "window.count = 3;"
              "window.game_sdk = {"
              "  init_client_return: function (s) { window.external.echo('client', s); },"
              "  init_device_return: function (s) { window.external.echo('device', s); },"
              "  label: 'sdk'"
              "};</script></body></html>");
  ComPtr<IDispatch> none;
  // Before any navigation there is no document: S_FALSE and a null pointer, not an error.
  EXPECT_EQ(browser_->get_Document(none.put()), S_FALSE);  // no document before the first navigation
  EXPECT_FALSE(none);
  ASSERT_EQ(Navigate("/sdk.html"), S_OK);
  ASSERT_TRUE(WaitFor("259 top /sdk.html"));

  auto window = ScriptWindow();
  DISPID id = 0;
  EXPECT_EQ(IdOf(window.get(), L"missing_sdk", id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);
  EXPECT_EQ(StringProperty(L"version"), "v1 \xc3\xa9");
  VARIANT value;
  ASSERT_EQ(Property(L"count", value), S_OK);
  // A script number arrives as a double.
  EXPECT_EQ(value.vt, VT_R8);
  EXPECT_EQ(value.dblVal, 3.0);

  ASSERT_EQ(Property(L"game_sdk", value), S_OK);
  ASSERT_EQ(value.vt, VT_DISPATCH);
  // The pointer is borrowed from value and stays usable only until the VariantClear below.
  IDispatch* sdk = value.pdispVal;
  EXPECT_EQ(IdOf(sdk, L"absent_function", id), DISP_E_UNKNOWNNAME);
  DISPID clientId = 0, deviceId = 0;
  ASSERT_EQ(IdOf(sdk, L"init_client_return", clientId), S_OK);
  ASSERT_EQ(IdOf(sdk, L"init_device_return", deviceId), S_OK);
  // The strings hold JSON with an escaped quote, which must reach the page unchanged.
  const std::wstring texts[] = {L"{\"app_id\": \"MAL\",\"q\": \"\\\"\"}", L"{\"screen\":\"1024x768\"}"};
  for (int i = 0; i < 2; ++i) {
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BSTR;
    arg.bstrVal = SysAllocString(texts[i].c_str());
    // One positional argument and no named ones.
    DISPPARAMS params{&arg, nullptr, 1, 0};
    EXPECT_EQ(sdk->Invoke(i == 0 ? clientId : deviceId, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &params,
                          nullptr, nullptr, nullptr),
              S_OK);
    // Clearing the argument after Invoke frees its BSTR.
    VariantClear(&arg);
  }
  VariantClear(&value);
  // The page's functions call back into window.external; the two calls must arrive in the order
  // they were invoked.
  ASSERT_TRUE(PumpUntil([&] { return host_->external->calls.size() == 2; }));
  EXPECT_EQ(host_->external->calls, (std::vector<std::string>{"echo [client] [{\"app_id\": \"MAL\",\"q\": \"\\\"\"}]",
                                                              "echo [device] [{\"screen\":\"1024x768\"}]"}));
}

TEST_F(WebBrowserTest, WindowExternalOffersExactlyTheNamesTheObjectAccepts) {
  host_->external = ComPtr<External>::Adopt(new External);
  // Only names that are both candidates and accepted should appear on window.external.
  // "LOGIN_SUCCESS" is offered but not accepted, since the match is exact, and "report" is
  // accepted but not offered.
  host_->external->candidates = {L"login_success", L"LOGIN_SUCCESS", L"close_window", L"bogus"};
  host_->external->accepted = {L"login_success", L"close_window", L"report"};  // "report" is no candidate
  server_.Add("/bridge.html",
              "<html><body><script>"
              "var names = ['login_success', 'LOGIN_SUCCESS', 'close_window', 'bogus', 'report'];"
              "window.external.login_success(names.map(function (n) { return typeof window.external[n]; }).join());"
              "window.external.close_window('a', 'b');"
              "window.external.login_success('\\u4f60\\u597d');"
              "</script></body></html>");
  ASSERT_EQ(Navigate("/bridge.html"), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return host_->external->calls.size() == 3; }));
  // Two arguments keep their order, and the Chinese text arrives as its UTF-8 bytes.
  EXPECT_EQ(host_->external->calls,
            (std::vector<std::string>{"login_success [function,undefined,function,undefined,undefined]",
                                      "close_window [a] [b]", "login_success [\xe4\xbd\xa0\xe5\xa5\xbd]"}));
  // Calls from the page run on the test thread.
  EXPECT_EQ(host_->external->callThread, GetCurrentThreadId());
}

TEST_F(WebBrowserTest, ClicksAndKeysFromTheHostReachTheFormField) {
  server_.Add("/form.html",
              "<html><body style='margin:0'>"
              "<input id='user' style='position:absolute;left:10px;top:10px;width:200px;height:30px'"
              " oninput='window.typed = this.value'>"
              "</body></html>");
  ASSERT_EQ(Navigate("/form.html"), S_OK);
  ASSERT_TRUE(WaitFor("259 top /form.html"));
  ComPtr<IOleInPlaceActiveObject> active;
  ASSERT_EQ(object_->QueryInterface(IID_IOleInPlaceActiveObject, reinterpret_cast<void**>(active.put())), S_OK);
  HWND view = nullptr;
  ASSERT_EQ(active->GetWindow(&view), S_OK);
  // The view is created as a child of the host's window.
  EXPECT_EQ(GetParent(view), window_);

  // (50, 25) lies inside the input, which spans 10 to 210 across and 10 to 40 down.
  SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 25));
  SendMessageW(view, WM_LBUTTONUP, 0, MAKELPARAM(50, 25));
  EXPECT_EQ(GetFocus(), view);
  // H, I, X, Backspace, then a character message.
  for (WPARAM key : {WPARAM('H'), WPARAM('I'), WPARAM('X'), WPARAM(VK_BACK)}) {
    MSG down{view, WM_KEYDOWN, key, 1, GetTickCount(), {}};
    MSG up{view, WM_KEYUP, key, 1, GetTickCount(), {}};
    EXPECT_EQ(active->TranslateAccelerator(&down), S_OK);
    EXPECT_EQ(active->TranslateAccelerator(&up), S_OK);
  }
  // A character message adds é, making "hié".
  MSG chr{view, WM_CHAR, L'\u00e9', 1, GetTickCount(), {}};
  EXPECT_EQ(active->TranslateAccelerator(&chr), S_OK);
  MSG other{view, WM_MOUSEMOVE, 0, 0, GetTickCount(), {}};
  // Messages that are not keys or characters are not taken, so they return S_FALSE.
  EXPECT_EQ(active->TranslateAccelerator(&other), S_FALSE);
  // A key the host takes never reaches the page.
  host_->keptKey = 'Z';
  MSG kept{view, WM_KEYDOWN, 'Z', 1, GetTickCount(), {}};
  // S_OK here comes from the host claiming the key; "typed" staying "hié" below shows Z never
  // reached the page.
  EXPECT_EQ(active->TranslateAccelerator(&kept), S_OK);
  SendMessageW(view, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(300, 200));
  SendMessageW(view, WM_RBUTTONUP, 0, MAKELPARAM(300, 200));
  // Exactly one context-menu question came, from the right click.
  EXPECT_EQ(std::count(host_->questions.begin(), host_->questions.end(), "context menu"), 1);
  // Typing reaches the page asynchronously, so this polls for up to 10 seconds and prints the last
  // value on failure.
  ASSERT_TRUE(PumpUntil([&] { return StringProperty(L"typed") == "hi\xc3\xa9"; }, 10s)) << StringProperty(L"typed");
}

TEST_F(WebBrowserTest, DrawPaintsThePagesLatestPictureIntoADeviceContext) {
  server_.Add("/colours.html",
              "<html><body style='margin:0'>"
              "<div style='position:absolute;left:0;top:0;width:200px;height:300px;background:#ff0000'></div>"
              "<div style='position:absolute;left:200px;top:0;width:200px;height:300px;background:#0000ff'></div>"
              "</body></html>");
  ComPtr<IViewObject> view;
  ASSERT_EQ(object_->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(view.put())), S_OK);
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 400;
  // A negative height makes the bitmap top-down, so row y starts at y * 400.
  info.bmiHeader.biHeight = -300;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // Each 32-bit pixel is stored blue, green, red, alpha, so read as a word it holds red in bits 16
  // to 23. The mask drops alpha, leaving 0xFF0000 for red.
  auto pixel = [&](int x, int y) { return static_cast<const std::uint32_t*>(bits)[y * 400 + x] & 0xFFFFFFu; };
  const RECT bounds{0, 0, 400, 300};

  EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0), S_OK);
  EXPECT_EQ(pixel(100, 150), 0u);  // nothing shown before the first navigation
  ASSERT_EQ(Navigate("/colours.html"), S_OK);
  // The page's picture arrives asynchronously, so Draw is repeated until the left half shows red
  // and the right half blue.
  EXPECT_TRUE(PumpUntil([&] {
    view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0);
    return pixel(100, 150) == 0xFF0000u && pixel(300, 150) == 0x0000FFu;
  })) << std::hex
      << pixel(100, 150) << " " << pixel(300, 150);

  // The old object is selected back before the bitmap is deleted.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

}  // namespace
