// The browser control: its relay of the browser's events and host questions (as a table of
// calls), and the control in skinned windows with headless Chromium: creation before InitWindow,
// navigation, the layered picture following the page, keys through accelerator translation, the
// caret line, a class that cannot be created.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/com/com_object.h"
#include "platform/com/com_runtime.h"
#include "platform/com/variant_values.h"
#include "platform/window/caret.h"
#include "tests/support/browser_test_support.h"
#include "tests/support/private_display_suite.h"
#include "tests/ui/window_testing.h"
#include "ui/control/web_browser.h"
#include "ui/render/dib_canvas.h"

namespace {

using namespace SkinUI;
using platform::ComPtr;
using namespace std::chrono_literals;

// Records every slot it is called through; host questions answer 100 + slot so that a relayed
// answer can be told from the control's own.
class RecordingHandler : public CWebBrowserEventHandler {
 public:
  // One line per slot call, in call order. The tests compare the whole list or search it for one
  // line.
  std::vector<std::string> calls;
  // The IDispatch passed to the latest BeforeNavigate2 or DocumentComplete. Tests use it to see
  // which browser object the control reported.
  IDispatch* lastBrowser = nullptr;
  // When set, BeforeNavigate2 writes VARIANT_TRUE through its cancel pointer, and the relay test
  // then reads that value back from the caller's side.
  bool cancelNavigation = false;

  // flags is read as lVal, so callers must pass it as a long variant. The other arguments are
  // printed through Text.
  void BeforeNavigate2(IDispatch* pDisp, VARIANT*& url, VARIANT*& flags, VARIANT*& frame, VARIANT*& post,
                       VARIANT*& headers, VARIANT_BOOL*& cancel) override {
    lastBrowser = pDisp;
    calls.push_back("BeforeNavigate2 " + Text(url) + " " + std::to_string(flags->lVal) + " " + Text(frame) + " " +
                    Text(post) + " " + Text(headers));
    if (cancelNavigation) *cancel = VARIANT_TRUE;
  }
  // Each NavigateError is cancelled, so the relay test can check that the handler's cancel reaches
  // the caller.
  void NavigateError(IDispatch*, VARIANT*& url, VARIANT*& frame, VARIANT*& status, VARIANT_BOOL*& cancel) override {
    calls.push_back("NavigateError " + Text(url) + " " + Text(frame) + " " + std::to_string(status->lVal));
    *cancel = VARIANT_TRUE;
  }
  void NavigateComplete2(IDispatch*, VARIANT*& url) override { calls.push_back("NavigateComplete2 " + Text(url)); }
  void DocumentComplete(IDispatch* pDisp, VARIANT*& url) override {
    lastBrowser = pDisp;
    calls.push_back("DocumentComplete " + Text(url));
  }
  // Records whether a slot for the new window was supplied. Each new window is cancelled.
  void NewWindow3(IDispatch**& window, VARIANT_BOOL*& cancel, DWORD flags, BSTR context, BSTR url) override {
    calls.push_back("NewWindow3 " + std::to_string(flags) + " " + Utf8(context) + " " + Utf8(url) +
                    (window ? " slot" : " no slot"));
    *cancel = VARIANT_TRUE;
  }
  // enable is printed as a number, so VARIANT_TRUE shows as -1, as in "CommandStateChange 2 -1".
  void CommandStateChange(LONG command, VARIANT_BOOL enable) override {
    calls.push_back("CommandStateChange " + std::to_string(command) + " " + std::to_string(enable));
  }
  // Host questions are numbered 7 to 21. ShowContextMenu is slot 7, so the control passes back 107
  // while this handler is set.
  HRESULT ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override { return Slot(7); }
  HRESULT GetHostInfo(DOCHOSTUIINFO*) override { return Slot(8); }
  HRESULT ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                 IOleInPlaceUIWindow*) override {
    return Slot(9);
  }
  HRESULT HideUI() override { return Slot(10); }
  HRESULT UpdateUI() override { return Slot(11); }
  HRESULT EnableModeless(BOOL) override { return Slot(12); }
  HRESULT OnDocWindowActivate(BOOL) override { return Slot(13); }
  HRESULT OnFrameWindowActivate(BOOL) override { return Slot(14); }
  HRESULT ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return Slot(15); }
  HRESULT TranslateAccelerator(LPMSG, const GUID*, DWORD) override { return Slot(16); }
  HRESULT GetOptionKeyPath(LPOLESTR*, DWORD) override { return Slot(17); }
  HRESULT GetDropTarget(IDropTarget*, IDropTarget**) override { return Slot(18); }
  HRESULT GetExternal(IDispatch**) override { return Slot(19); }
  HRESULT TranslateUrl(DWORD, LPWSTR, LPWSTR*) override { return Slot(20); }
  HRESULT FilterDataObject(IDataObject*, IDataObject**) override { return Slot(21); }
  // Returns 122, which the download-manager test looks for to see the handler's answer pass
  // through unchanged.
  HRESULT Download(IMoniker*, IBindCtx*, DWORD verb, LONG flags, BINDINFO*, LPCOLESTR, LPCOLESTR, UINT cp) override {
    calls.push_back("Download " + std::to_string(verb) + " " + std::to_string(flags) + " " + std::to_string(cp));
    return 122;
  }

  // A null BSTR prints as "null", so a missing argument stays visible in the recorded line.
  static std::string Utf8(BSTR text) { return text ? platform::ToUtf8(text) : "null"; }
  // Only BSTR variants print their text. VT_EMPTY prints "empty", and any other type prints its
  // number, for example "vt3".
  static std::string Text(const VARIANT* v) {
    if (!v) return "null";
    return v->vt == VT_BSTR ? Utf8(v->bstrVal) : v->vt == VT_EMPTY ? "empty" : "vt" + std::to_string(v->vt);
  }

 private:
  // Logs "slot N" and answers 100 + N.
  HRESULT Slot(int slot) {
    calls.push_back("slot " + std::to_string(slot));
    return 100 + slot;
  }
};

// Returns a VT_BSTR variant that owns a new BSTR. The caller frees it with VariantClear, as the
// relay test does at its end.
VARIANT Str(const wchar_t* text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(text);
  return v;
}
// Short names for the argument makers the relay tests use a lot.
constexpr auto Ref = &platform::VariantReference;
constexpr auto BoolRef = &platform::BoolReference;
constexpr auto Long = &platform::LongVariant;

// DISPPARAMS holds arguments last-first, so lastFirst starts with the event's final parameter.
// Invoke is called as DISPATCH_METHOD with no result, exception or argument-error outputs, and its
// HRESULT is returned.
HRESULT Fire(CWebBrowserUI& control, DISPID id, std::vector<VARIANT> lastFirst, REFIID riid = IID_NULL) {
  DISPPARAMS params{lastFirst.data(), nullptr, static_cast<UINT>(lastFirst.size()), 0};
  return control.Invoke(id, riid, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
}

TEST(BrowserControlRelay, EventsReachTheirSlotsWithTheirArgumentsInReverseOrder) {
  CWebBrowserUI control;
  RecordingHandler handler;
  control.SetEventHandler(&handler);
  control.SetEventHandler(nullptr);  // ignored: the handler stays
  EXPECT_EQ(control.GetEventHandler(), &handler);

  VARIANT url = Str(L"http://127.0.0.1/a"), flags = Long(4), frame = Str(L"side"), post, headers = Str(L"H: v");
  VariantInit(&post);
  VARIANT_BOOL cancel = VARIANT_FALSE;
  // A riid other than IID_NULL makes the control refuse the call with E_INVALIDARG before any slot
  // runs, so nothing is recorded.
  EXPECT_EQ(Fire(control, DISPID_BEFORENAVIGATE2,
                 {BoolRef(&cancel), Ref(&headers), Ref(&post), Ref(&frame), Ref(&flags), Ref(&url), VARIANT{}},
                 IID_IDispatch),
            E_INVALIDARG);
  EXPECT_TRUE(handler.calls.empty());

  // The browser argument is the control's own IDispatch, which the handler should receive
  // unchanged as lastBrowser.
  VARIANT disp;
  VariantInit(&disp);
  disp.vt = VT_DISPATCH;
  disp.pdispVal = static_cast<IDispatch*>(&control);
  handler.cancelNavigation = true;
  EXPECT_EQ(Fire(control, DISPID_BEFORENAVIGATE2,
                 {BoolRef(&cancel), Ref(&headers), Ref(&post), Ref(&frame), Ref(&flags), Ref(&url), disp}),
            S_OK);
  EXPECT_EQ(cancel, VARIANT_TRUE);  // the handler's answer reaches the browser
  EXPECT_EQ(handler.lastBrowser, static_cast<IDispatch*>(&control));

  // status is read through lVal, so 404 shows up as "404" in the recorded line.
  VARIANT status = Long(404);
  VARIANT_BOOL errorCancel = VARIANT_FALSE;
  EXPECT_EQ(Fire(control, DISPID_NAVIGATEERROR, {BoolRef(&errorCancel), Ref(&status), Ref(&frame), Ref(&url), disp}),
            S_OK);
  EXPECT_EQ(errorCancel, VARIANT_TRUE);

  // windowSlot is a by-reference dispatch pointing at newWindow, so the handler gets a non-null
  // window slot and records "slot".
  IDispatch* newWindow = nullptr;
  VARIANT windowSlot;
  VariantInit(&windowSlot);
  windowSlot.vt = VT_BYREF | VT_DISPATCH;
  windowSlot.ppdispVal = &newWindow;
  VARIANT_BOOL windowCancel = VARIANT_FALSE;
  VARIANT context = Str(L"http://127.0.0.1/ctx"), target = Str(L"javascript:void(0)");
  // Last-first order: the url "javascript:void(0)", the context, flags 6, cancel, and the window
  // slot.
  EXPECT_EQ(Fire(control, DISPID_NEWWINDOW3, {target, context, Long(6), BoolRef(&windowCancel), windowSlot}), S_OK);
  EXPECT_EQ(windowCancel, VARIANT_TRUE);

  VARIANT enable;
  VariantInit(&enable);
  enable.vt = VT_BOOL;
  enable.boolVal = VARIANT_TRUE;
  // Last-first, so the command is 2 and enable is true. The recorded line is "CommandStateChange 2
  // -1".
  EXPECT_EQ(Fire(control, DISPID_COMMANDSTATECHANGE, {enable, Long(2)}), S_OK);
  VARIANT statusText = Str(L"status"), unknown = Str(L"x");
  // The status text event is accepted with S_OK, yet no slot records it: the expected list below
  // has no line for it.
  EXPECT_EQ(Fire(control, DISPID_STATUSTEXTCHANGE, {statusText}), S_OK);
  EXPECT_EQ(Fire(control, DISPID_NAVIGATECOMPLETE2, {Ref(&url), disp}), S_OK);
  // Not the control's own browser (it has none): a frame's completion is not reported.
  EXPECT_EQ(Fire(control, DISPID_DOCUMENTCOMPLETE, {Ref(&url), disp}), S_OK);
  // DISPIDs the control does not handle, such as 104 and 200, give DISP_E_MEMBERNOTFOUND whatever
  // arguments come with them.
  EXPECT_EQ(Fire(control, 104, {}), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Fire(control, 200, {unknown}), DISP_E_MEMBERNOTFOUND);
  // An event without its arguments is refused instead of read past its end.
  EXPECT_EQ(Fire(control, DISPID_BEFORENAVIGATE2, {disp}), DISP_E_BADPARAMCOUNT);

  // Five events reached slots. The refused, status-text, DocumentComplete, unknown and short calls
  // left no line.
  EXPECT_EQ(handler.calls, (std::vector<std::string>{
                               "BeforeNavigate2 http://127.0.0.1/a 4 side empty H: v",
                               "NavigateError http://127.0.0.1/a side 404",
                               "NewWindow3 6 http://127.0.0.1/ctx javascript:void(0) slot",
                               "CommandStateChange 2 -1",
                               "NavigateComplete2 http://127.0.0.1/a",
                           }));
  // Frees each BSTR made by Str.
  for (VARIANT* v : {&url, &frame, &headers, &context, &target, &statusText, &unknown}) VariantClear(v);
}

TEST(BrowserControlRelay, HostQuestionsGoToTheHandlerOrGetTheControlsOwnAnswers) {
  // One host question: its slot number, the control's own answer when no handler is set, and the
  // call that asks it.
  struct Question {
    int slot;
    HRESULT withoutHandler;
    std::function<HRESULT(CWebBrowserUI&)> ask;
  };
  // These outputs start at 1, so the test can see the control reset them to null when it answers
  // for itself.
  IDispatch* external = reinterpret_cast<IDispatch*>(1);
  LPWSTR translated = reinterpret_cast<LPWSTR>(1);
  IDataObject* filtered = reinterpret_cast<IDataObject*>(1);
  MSG msg{};
  const std::vector<Question> questions = {
      {7, S_FALSE, [](CWebBrowserUI& c) { return c.ShowContextMenu(0, nullptr, nullptr, nullptr); }},
      {8, E_NOTIMPL, [](CWebBrowserUI& c) { return c.GetHostInfo(nullptr); }},
      {9, S_OK, [](CWebBrowserUI& c) { return c.ShowUI(0, nullptr, nullptr, nullptr, nullptr); }},
      {10, S_OK, [](CWebBrowserUI& c) { return c.HideUI(); }},
      {11, S_OK, [](CWebBrowserUI& c) { return c.UpdateUI(); }},
      {12, E_NOTIMPL, [](CWebBrowserUI& c) { return c.EnableModeless(TRUE); }},
      {13, E_NOTIMPL, [](CWebBrowserUI& c) { return c.OnDocWindowActivate(TRUE); }},
      {14, E_NOTIMPL, [](CWebBrowserUI& c) { return c.OnFrameWindowActivate(TRUE); }},
      {15, E_NOTIMPL, [](CWebBrowserUI& c) { return c.ResizeBorder(nullptr, nullptr, TRUE); }},
      {16, S_FALSE, [&](CWebBrowserUI& c) { return c.TranslateAccelerator(&msg, nullptr, 0); }},
      {17, E_NOTIMPL, [](CWebBrowserUI& c) { return c.GetOptionKeyPath(nullptr, 0); }},
      {18, S_FALSE, [](CWebBrowserUI& c) { return c.GetDropTarget(nullptr, nullptr); }},
      {19, S_FALSE, [&](CWebBrowserUI& c) { return c.GetExternal(&external); }},
      {20, E_NOTIMPL, [&](CWebBrowserUI& c) { return c.TranslateUrl(0, nullptr, &translated); }},
      {21, E_NOTIMPL, [&](CWebBrowserUI& c) { return c.FilterDataObject(nullptr, &filtered); }},
  };
  // First pass, with no handler set: each question must get the control's own answer.
  CWebBrowserUI control;
  for (const auto& q : questions) EXPECT_EQ(q.ask(control), q.withoutHandler) << "slot " << q.slot;
  EXPECT_EQ(translated, nullptr);  // outputs emptied by the control's own answers
  EXPECT_EQ(filtered, nullptr);

  // Second pass, with a handler set: every question is passed on, returns 100 + slot, and leaves
  // "slot N" as the handler's last line.
  RecordingHandler handler;
  control.SetEventHandler(&handler);
  for (const auto& q : questions) {
    EXPECT_EQ(q.ask(control), 100 + q.slot) << "slot " << q.slot;
    EXPECT_EQ(handler.calls.back(), "slot " + std::to_string(q.slot));
  }
}

TEST(BrowserControlRelay, ScriptErrorsAreAnsweredAndOnlyTheDownloadManagerIsServed) {
  CWebBrowserUI control;
  VARIANT out;
  VariantInit(&out);
  // A script-error report in the DocHost command group is answered S_OK, with out set to a VT_BOOL
  // holding VARIANT_TRUE.
  EXPECT_EQ(control.Exec(&CGID_DocHostCommandHandler, OLECMDID_SHOWSCRIPTERROR, 0, nullptr, &out), S_OK);
  EXPECT_EQ(out.vt, VT_BOOL);
  EXPECT_EQ(out.boolVal, VARIANT_TRUE);
  // Other commands in that group get NOTSUPPORTED. Another group, or a null group, gets
  // UNKNOWNGROUP.
  EXPECT_EQ(control.Exec(&CGID_DocHostCommandHandler, 41, 0, nullptr, &out), OLECMDERR_E_NOTSUPPORTED);
  EXPECT_EQ(control.Exec(&IID_IDispatch, OLECMDID_SHOWSCRIPTERROR, 0, nullptr, &out), OLECMDERR_E_UNKNOWNGROUP);
  EXPECT_EQ(control.Exec(nullptr, OLECMDID_SHOWSCRIPTERROR, 0, nullptr, &out), OLECMDERR_E_UNKNOWNGROUP);
  EXPECT_EQ(control.QueryStatus(&CGID_DocHostCommandHandler, 0, nullptr, nullptr), OLECMDERR_E_NOTSUPPORTED);

  // object starts at 1, so the refused QueryService visibly sets it to null.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(control.QueryService(SID_SDownloadManager, IID_IUnknown, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  // Only the download-manager service asked for as IDownloadManager is served. Another interface
  // or another service id gets E_NOINTERFACE.
  EXPECT_EQ(control.QueryService(IID_IOleCommandTarget, IID_IOleCommandTarget, &object), E_NOINTERFACE);
  ComPtr<IDownloadManager> manager;
  ASSERT_EQ(control.QueryService(SID_SDownloadManager, IID_IDownloadManager, reinterpret_cast<void**>(manager.put())),
            S_OK);
  EXPECT_EQ(manager->Download(nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, 65001), S_OK);  // no handler
  RecordingHandler handler;
  control.SetEventHandler(&handler);
  // Once a handler is set, its 122 and its verb, flags and code page come through the download
  // manager.
  EXPECT_EQ(manager->Download(nullptr, nullptr, 1, 2, nullptr, nullptr, nullptr, 65001), 122);
  EXPECT_EQ(handler.calls, std::vector<std::string>{"Download 1 2 65001"});
}

// Windows with the browser control, on a private display with the page server.
class BrowserWindow : public skin_testing::TestWindow {
 public:
  using TestWindow::TestWindow;
  // Runs while Create is making the window. browserAtInit records whether the control already had
  // its browser object at this point. The handler is attached before the navigation to startUrl.
  void InitWindow() override {
    TestWindow::InitWindow();
    control = static_cast<CWebBrowserUI*>(pm_.FindControl(L"browser"));
    browserAtInit = control && control->GetWebBrowser2();
    if (!control) return;
    control->SetEventHandler(&handler);
    if (!startUrl.empty()) control->Navigate2(startUrl.c_str());
  }
  // Gives tests access to the window's manager, whose layered picture LayeredPixel reads.
  CWindowManagerUI& manager() { return pm_; }

  // Static because Open sets it before the window exists, and InitWindow reads it during Create.
  // An empty value skips the navigation.
  static inline std::wstring startUrl;
  CWebBrowserUI* control = nullptr;
  bool browserAtInit = false;
  RecordingHandler handler;
};

class BrowserControlWindow : public testing_support::PrivateDisplaySuite {
 protected:
  // Every test in the suite shares one private 1024x768 display at 24 bits.
  static void SetUpTestSuite() { StartDisplay("1024x768x24"); }

  // Sets startUrl and the skin folder, creates and shows a popup at (100, 100), then pumps until
  // one windowinit has been counted. A timeout fails the test but still returns the window.
  std::unique_ptr<BrowserWindow> Open(const std::wstring& skin, const std::string& path,
                                      std::filesystem::path folder = std::filesystem::path(QELD_SOURCE_DIR) /
                                                                     "tests/fixtures/skin_window") {
    BrowserWindow::startUrl = path.empty() ? L"" : platform::FromUtf8(server_.Url(path));
    SkinUI::SetSkinResourcePath(folder);
    auto window = std::make_unique<BrowserWindow>(skin);
    EXPECT_NE(window->Create(nullptr, L"browser test", WS_POPUP, 0, 100, 100, 0, 0), nullptr);
    window->ShowWindow(true, false);
    EXPECT_TRUE(skin_testing::PumpUntil([&] { return window->Count(L"windowinit") == 1; }));
    return window;
  }
  // Pumps messages until the handler has recorded exactly this line. It returns false if PumpUntil
  // gives up first.
  bool HasCall(BrowserWindow& window, const std::string& call) {
    return skin_testing::PumpUntil([&] {
      return std::find(window.handler.calls.begin(), window.handler.calls.end(), call) != window.handler.calls.end();
    });
  }
  // Calls window[object][method](arg) in the control's page.
  static void CallPage(CWebBrowserUI& control, const wchar_t* object, const wchar_t* method, const wchar_t* arg) {
    ComPtr<IDispatch> document;
    ASSERT_EQ(control.GetWebBrowser2()->get_Document(document.put()), S_OK);
    ComPtr<IHTMLDocument2> html;
    ASSERT_EQ(document->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(html.put())), S_OK);
    ComPtr<IHTMLWindow2> window;
    ASSERT_EQ(html->get_parentWindow(window.put()), S_OK);
    // GetIDsOfNames takes non-const names, so the names are copied into writable wstring buffers.
    std::wstring objectName = object, methodName = method;
    LPOLESTR names[] = {objectName.data()};
    DISPID id = 0;
    ASSERT_EQ(window->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id), S_OK);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT value;
    VariantInit(&value);
    // The property get yields window[object] as a VT_DISPATCH. Its method is then looked up and
    // called with a single BSTR argument.
    ASSERT_EQ(
        window->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr),
        S_OK);
    ASSERT_EQ(value.vt, VT_DISPATCH);
    names[0] = methodName.data();
    ASSERT_EQ(value.pdispVal->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id), S_OK);
    VARIANT argument = Str(arg);
    DISPPARAMS params{&argument, nullptr, 1, 0};
    EXPECT_EQ(value.pdispVal->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr,
                                     nullptr),
              S_OK);
    VariantClear(&argument);
    VariantClear(&value);
  }

  browser_test::PageServer server_;
};

// A layered window's picture at a client point (0xRRGGBB).
std::uint32_t LayeredPixel(BrowserWindow& window, int x, int y) {
  const DibCanvas& picture = window.manager().GetLayeredPicture();
  // A point outside the picture gives a value no test expects, so a picture that is too small
  // fails the comparison.
  if (x >= picture.width() || y >= picture.height()) return 0xDEADu;
  // Pixels are read from row y and masked to their low 24 bits.
  return picture.row(y)[x] & 0xFFFFFFu;
}

TEST_F(BrowserControlWindow, ObjectExistsBeforeInitWindowAndTheLayeredPictureFollowsThePage) {
  server_.Add("/paint.html",
              "<html><body style='margin:0;background:#ff0000'><script>"
              "window.painter = { set: function (c) { document.body.style.background = c; } };"
              "</script></body></html>");
  // browser_layered.xml makes the browser object before InitWindow, which browserAtInit confirms.
  auto window = Open(L"browser_layered.xml", "/paint.html");
  ASSERT_TRUE(window->control);
  EXPECT_TRUE(window->browserAtInit);
  ASSERT_TRUE(HasCall(*window, "DocumentComplete " + server_.Url("/paint.html")));
  // The reported completion came from the control's own browser object and not from a frame.
  EXPECT_EQ(window->handler.lastBrowser, window->control->GetWebBrowser2());
  // Making the page asks the host for its options and window.external, the navigation for a
  // translated address; then the navigation begins, with the request's headers.
  ASSERT_GE(window->handler.calls.size(), 4u);
  // GetHostInfo (8), GetExternal (19) and TranslateUrl (20), in that order.
  EXPECT_EQ(std::vector<std::string>(window->handler.calls.begin(), window->handler.calls.begin() + 3),
            (std::vector<std::string>{"slot 8", "slot 19", "slot 20"}));
  // flags 0, frame and post empty, then the headers, which must include a User-Agent line.
  EXPECT_EQ(window->handler.calls.at(3).find("BeforeNavigate2 " + server_.Url("/paint.html") + " 0 empty empty "), 0u)
      << window->handler.calls.at(3);
  EXPECT_NE(window->handler.calls.at(3).find("User-Agent: "), std::string::npos);

  // The host window covers the control and carries the object.
  HWND host = window->control->GetHostWindow();
  ASSERT_NE(host, nullptr);
  wchar_t title[32] = {};
  GetWindowTextW(host, title, 32);
  // The host window is titled "UIActiveX".
  EXPECT_STREQ(title, L"UIActiveX");
  RECT hostRect{}, paintRect{};
  GetWindowRect(host, &hostRect);
  GetWindowRect(window->GetHWND(), &paintRect);
  // The host sits at the control's skin offset (20, 10) and is 360 pixels wide. The object's
  // extent is 360 by 280 pixels, converted to HIMETRIC.
  EXPECT_EQ(hostRect.left - paintRect.left, 20);
  EXPECT_EQ(hostRect.top - paintRect.top, 10);
  EXPECT_EQ(hostRect.right - hostRect.left, 360);
  ComPtr<IOleObject> object;
  ASSERT_EQ(window->control->GetControl(IID_IOleObject, reinterpret_cast<void**>(object.put())), S_OK);
  SIZEL extent{};
  object->GetExtent(DVASPECT_CONTENT, &extent);
  EXPECT_EQ(extent.cx, PixelsToHimetric(360));
  EXPECT_EQ(extent.cy, PixelsToHimetric(280));

  // Window point (200, 150) lies inside the control, so once the layered picture is drawn it shows
  // the page's red background.
  ASSERT_TRUE(skin_testing::PumpUntil([&] { return LayeredPixel(*window, 200, 150) == 0xFF0000u; }))
      << std::hex << LayeredPixel(*window, 200, 150);
  EXPECT_EQ(LayeredPixel(*window, 5, 5), 0x808080u);  // the window's own background around the control

  // A change of the page reaches the object's picture and then the layered picture (how soon is
  // measured by bench/browser/browser_window_bench).
  ComPtr<IViewObject> view;
  ASSERT_EQ(window->control->GetControl(IID_IViewObject, reinterpret_cast<void**>(view.put())), S_OK);
  DibCanvas probe(360, 280);
  const RECT bounds{0, 0, 360, 280};
  CallPage(*window->control, L"painter", L"set", L"#00ff00");
  bool pictureChanged = false;
  ASSERT_TRUE(skin_testing::PumpUntil([&] {
    view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, probe.dc(), &bounds, nullptr, nullptr, 0);
    // pictureChanged latches once the object's own drawing shows green at its centre (180, 140).
    // After that the loop only waits for the layered picture to catch up.
    pictureChanged = pictureChanged || (probe.row(140)[180] & 0xFFFFFFu) == 0x00FF00u;
    return pictureChanged && LayeredPixel(*window, 200, 150) == 0x00FF00u;
  }));

  // Hiding the control hides its host window as well.
  window->control->SetVisible(false);
  EXPECT_FALSE(IsWindowVisible(host));
  skin_testing::DestroyTestWindow(*window);
}

TEST_F(BrowserControlWindow, KeysForThePageAreTranslatedOnlyWhileItHasTheFocus) {
  server_.Add("/form.html",
              "<html><body style='margin:0'>"
              "<input id='user' style='position:absolute;left:10px;top:10px;width:200px;height:30px'"
              " oninput='window.typed = this.value'></body></html>");
  auto window = Open(L"browser_layered.xml", "/form.html");
  ASSERT_TRUE(HasCall(*window, "DocumentComplete " + server_.Url("/form.html")));
  ComPtr<IOleInPlaceActiveObject> active;
  ASSERT_EQ(window->control->GetControl(IID_IOleInPlaceActiveObject, reinterpret_cast<void**>(active.put())), S_OK);
  HWND view = nullptr;
  ASSERT_EQ(active->GetWindow(&view), S_OK);
  // The object's in-place window is a child of the host window, and that is where the page's keys
  // and clicks go.
  EXPECT_TRUE(IsChild(window->control->GetHostWindow(), view));

  // Away from the browser the keys are not the page's.
  SetFocus(window->GetHWND());
  // Focus is on the skin window and not on the page, so TranslateAccelerator returns S_FALSE and
  // leaves the key to the window.
  MSG away{window->GetHWND(), WM_KEYDOWN, 'Q', 1, GetTickCount(), {}};
  EXPECT_EQ(window->control->TranslateAccelerator(&away), S_FALSE);

  // View point (50, 25) lies in the input, which spans x 10 to 210 and y 10 to 40, so the click
  // gives it focus.
  SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 25));  // into the text field
  SendMessageW(view, WM_LBUTTONUP, 0, MAKELPARAM(50, 25));
  ASSERT_EQ(GetFocus(), view);
  for (WPARAM key : {WPARAM('O'), WPARAM('K')}) {
    // The keys are posted rather than sent, so they travel through the message pumping in
    // PumpUntil.
    PostMessageW(view, WM_KEYDOWN, key, 1);
    PostMessageW(view, WM_KEYUP, key, 1);
  }
  VARIANT typed;
  VariantInit(&typed);
  auto readTyped = [&] {
    ComPtr<IDispatch> document;
    window->control->GetWebBrowser2()->get_Document(document.put());
    ComPtr<IHTMLDocument2> html;
    document->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(html.put()));
    ComPtr<IHTMLWindow2> page;
    html->get_parentWindow(page.put());
    std::wstring name = L"typed";
    LPOLESTR names[] = {name.data()};
    DISPID id = 0;
    // window.typed has no DISPID until oninput has run, so the lambda returns an empty string
    // until then.
    if (page->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id) != S_OK) return std::string();
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VariantClear(&typed);
    page->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET, &none, &typed, nullptr, nullptr);
    return typed.vt == VT_BSTR ? platform::ToUtf8(typed.bstrVal) : std::string();
  };
  // The wait is 15 s, longer than the default, and a failure prints what the page holds.
  EXPECT_TRUE(skin_testing::PumpUntil([&] { return readTyped() == "ok"; }, 15s)) << readTyped();
  VariantClear(&typed);
  skin_testing::DestroyTestWindow(*window);
}

TEST_F(BrowserControlWindow, PrintDrawsTheCaretLineOnlyWhenTheCaretIsInsideTheControl) {
  server_.Add("/white.html", "<html><body style='margin:0;background:#ffffff'></body></html>");
  auto window = Open(L"browser_layered.xml", "/white.html");
  ASSERT_TRUE(HasCall(*window, "DocumentComplete " + server_.Url("/white.html")));
  HWND host = window->control->GetHostWindow();
  DibCanvas capture(360, 280);
  // Each print starts from a cleared capture, so a pixel left over from an earlier print cannot
  // pass for a new one.
  auto print = [&] {
    capture.Clear(RECT{0, 0, 360, 280});
    SendMessageW(host, WM_PRINT, reinterpret_cast<WPARAM>(capture.dc()), kNativeWindowPrintFlags);
  };
  // Waits until the page's white background is in the printed picture before the caret is placed.
  ASSERT_TRUE(skin_testing::PumpUntil([&] {
    print();
    return (capture.row(100)[100] & 0xFFFFFFu) == 0xFFFFFFu;
  }));

  // The caret is 1 pixel wide and 20 tall, and belongs to the skin window, not to the host.
  ASSERT_TRUE(CreateCaret(window->GetHWND(), nullptr, 1, 20));
  ASSERT_TRUE(SetCaretPos(120, 50));  // control at (20, 10): the line at x 100, y 40 to 60
  print();
  // The caret line is drawn as opaque black, 0xFF000000 including alpha, on rows 40 to 59 of
  // column 100 only.
  for (int y = 40; y < 60; ++y) EXPECT_EQ(capture.row(y)[100], 0xFF000000u) << y;
  EXPECT_EQ(capture.row(39)[100] & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_EQ(capture.row(60)[100] & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_EQ(capture.row(50)[101] & 0xFFFFFFu, 0xFFFFFFu);

  ASSERT_TRUE(SetCaretPos(5, 50));  // left of the control
  print();
  // With the caret left of the control, no pixel of row 50 is the caret's opaque black.
  for (int x = 0; x < 360; ++x) ASSERT_NE(capture.row(50)[x], 0xFF000000u) << x;
  DestroyCaret();
  skin_testing::DestroyTestWindow(*window);
}

TEST_F(BrowserControlWindow, WithoutDelayCreateOffTheObjectComesAtTheFirstLayoutAndGoesHome) {
  server_.Add("/home.html", "<html><body>home</body></html>");
  testing_support::ScratchDir skins;
  // The module path cannot be loaded and the skin sets no delayed creation. The homepage, with
  // autonavi on, is the only navigation.
  skins.write("delayed.xml",
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Window size=\"300,200\">\n"
              "  <Container bkimage=\"color='#FF808080'\">\n"
              "    <WebBrowser name=\"browser\" float=\"true\" pos=\"10,10,290,190\""
              " modulename=\"/nonexistent/browser.so\" homepage=\"" +
                  server_.Url("/home.html") + "\" autonavi=\"true\" />\n  </Container>\n</Window>\n");
  // An empty path leaves startUrl empty, so InitWindow does not navigate.
  auto window = Open(L"delayed.xml", "", skins.path());
  ASSERT_TRUE(window->control);
  EXPECT_FALSE(window->browserAtInit);  // made at the first positioning, after InitWindow
  // A library that cannot be loaded leaves the platform's own class to make the object.
  ASSERT_TRUE(HasCall(*window, "DocumentComplete " + server_.Url("/home.html")));
  // The object's showing is reported exactly once for the control named browser.
  EXPECT_EQ(window->Count(L"showactivex", L"browser"), 1);
  skin_testing::DestroyTestWindow(*window);
}

TEST_F(BrowserControlWindow, AControlWhoseObjectCannotBeCreatedIgnoresNavigation) {
  server_.Add("/never.html", "<html><body>never</body></html>");
  // browser_broken_class.xml names a class that cannot be created, so the control has no browser
  // object and no host window.
  auto window = Open(L"browser_broken_class.xml", "/never.html");
  ASSERT_TRUE(window->control);
  EXPECT_FALSE(window->browserAtInit);
  EXPECT_EQ(window->control->GetWebBrowser2(), nullptr);
  EXPECT_EQ(window->control->GetHostWindow(), nullptr);
  // Without an object, Navigate2 makes no request and no callback. 300 ms of pumping gives a stray
  // request time to show up.
  window->control->Navigate2(platform::FromUtf8(server_.Url("/never.html")).c_str());
  skin_testing::PumpFor(300ms);
  EXPECT_EQ(server_.Hits("/never.html"), 0);
  EXPECT_TRUE(window->handler.calls.empty());
  skin_testing::DestroyTestWindow(*window);
}

}  // namespace
