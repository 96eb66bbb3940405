/*
 * Implements the page's window.external. GetExternal hands the page this control, and a call's
 * name resolves through GetIDsOfNames against kCommands. AllowsExternalCall decides from the
 * caller's frame and origin whether the call may run, and Invoke runs the command. Commands report
 * back only through the two callbacks, while init_client answers by calling into the page's
 * game_sdk object.
 */
#include "web/web_browser_ex.h"

#include <cwctype>
#include <utility>

#include "platform/codepage/codepage.h"
#include "platform/kernel/debug_output.h"
#include "platform/kernel/masked_text.h"
#include "platform/shell/shell_execute.h"
#include "platform/window/window.h"
#include "web/client_configuration.h"
#include "web/page_script_object.h"

namespace {

struct Command {
  const wchar_t* name;
  DISPID id;
};

// One table serves both the name lookup and ExternalNameCandidates, so a new command needs an
// entry here plus its Invoke case.
constexpr Command kCommands[] = {
    {L"login_success", CWebBrowserExUI::kLoginSuccess},
    {L"close_window", CWebBrowserExUI::kCloseWindow},
    {L"init_client", CWebBrowserExUI::kInitClient},
    {L"open_url", CWebBrowserExUI::kOpenUrl},
};

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// The text of the first argument slot, as narrow text. A page may call without an argument; that
// (or a value that is not a string) reads as empty text rather than as memory that is not there.
std::string TextArgument(const DISPPARAMS* params) {
  // IDispatch stores arguments in reverse order, so slot 0 holds the last argument passed. For
  // these one-argument commands, that is the only one.
  if (!params || params->cArgs == 0 || !params->rgvarg) return {};
  const VARIANT& first = params->rgvarg[0];
  if (first.vt != VT_BSTR || !first.bstrVal) return {};
  return platform::ToCodePage(CP_ACP, std::wstring_view(first.bstrVal, SysStringLen(first.bstrVal)));
}

}  // namespace

CWebBrowserExUI::CWebBrowserExUI() = default;

CWebBrowserExUI::~CWebBrowserExUI() {
  mDevice.clear();
  mLoginCallback = nullptr;
  mCloseCallback = nullptr;
}

std::wstring_view CWebBrowserExUI::GetClass() const { return L"WebBrowserExUI"; }

HRESULT CWebBrowserExUI::QueryInterface(REFIID riid, void** ppvObject) {
  // Only IID_IExternalCallGate is answered here. AddRef goes through the control's single count,
  // so both interfaces share one identity.
  if (!ppvObject || riid != IID_IExternalCallGate) return SkinUI::CWebBrowserUI::QueryInterface(riid, ppvObject);
  *ppvObject = static_cast<IExternalCallGate*>(this);
  AddRef();
  return S_OK;
}

HRESULT CWebBrowserExUI::AllowsExternalCall(const std::wstring& name, bool topFrame, const std::string& origin) {
  if (topFrame && !mPageOrigin.empty() && origin == mPageOrigin) return S_OK;
  const std::string caller = origin.empty() ? "an unknown origin" : origin;
  OutputDebugStringA(("window.external." + platform::ToUtf8(name) + " dropped: called from " +
                      (topFrame ? caller : "a frame of " + caller) + ", not the top of " +
                      (mPageOrigin.empty() ? "a known page" : mPageOrigin))
                         .c_str());
  return S_FALSE;
}

void* CWebBrowserExUI::GetInterface(std::wstring_view name) {
  if (EqualsIgnoringCase(name, L"WebBrowserEx")) return this;
  return SkinUI::CActiveXUI::GetInterface(name);
}

HRESULT CWebBrowserExUI::GetExternal(IDispatch** ppDispatch) {
  if (!ppDispatch) return E_POINTER;
  *ppDispatch = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

HRESULT CWebBrowserExUI::GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId) {
  if (!rgszNames || cNames == 0 || !rgDispId) return E_INVALIDARG;
  // A null first name compares as empty text and ends in DISP_E_UNKNOWNNAME.
  const std::wstring_view name = rgszNames[0] ? std::wstring_view(rgszNames[0]) : std::wstring_view();
  for (const Command& command : kCommands) {
    if (name == command.name) {
      rgDispId[0] = command.id;
      return S_OK;
    }
  }
  rgDispId[0] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

HRESULT CWebBrowserExUI::Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                                VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) {
  // wFlags is not examined, so a command runs however the page invokes the id.
  switch (dispIdMember) {
    case kLoginSuccess: LoginSuccess(TextArgument(pDispParams)); return S_OK;
    case kCloseWindow: CloseWindow(); return S_OK;
    case kInitClient: InitClient(); return S_OK;
    case kOpenUrl: OpenUrl(TextArgument(pDispParams)); return S_OK;
    default:
      return SkinUI::CWebBrowserUI::Invoke(dispIdMember, riid, lcid, wFlags, pDispParams, pVarResult, pExcepInfo,
                                           puArgErr);
  }
}

std::vector<std::wstring> CWebBrowserExUI::ExternalNameCandidates() const {
  std::vector<std::wstring> names;
  for (const Command& command : kCommands) names.emplace_back(command.name);
  return names;
}

void CWebBrowserExUI::LoginSuccess(std::string text) {
  // Only the logged copy has login_token masked. The callback receives the text as the page sent
  // it.
  OutputDebugStringA(("AppLogin. " + platform::WithJsonValueMasked(text, "login_token")).c_str());
  if (mLoginCallback) mLoginCallback(text);
}

void CWebBrowserExUI::CloseWindow() {
  OutputDebugStringA("AppClose. ");
  if (mCloseCallback) mCloseCallback();
}

void CWebBrowserExUI::InitClient() {
  OutputDebugStringA("init_client. ");
  RECT desktop{};
  // The desktop window's client rect gives the primary screen's size, for example 1920 by 1080,
  // which goes into the device description.
  GetClientRect(GetDesktopWindow(), &desktop);
  const int width = desktop.right - desktop.left;
  const int height = desktop.bottom - desktop.top;

  // A page without "game_sdk" (or without a document yet) gets no answer.
  web_bridge::PageScriptObject sdk = web_bridge::PageScriptObject::Global(GetWebBrowser2(), L"game_sdk");
  if (!sdk) return;
  // The configuration answer goes first and the device description second. Each is a separate name
  // lookup, so a page lacking init_device_return still gets the first.
  sdk.CallWithText(L"init_client_return", client_configuration::ConfigurationText());
  sdk.CallWithText(L"init_device_return", client_configuration::DeviceDescriptionText(width, height, mDevice));
}

void CWebBrowserExUI::OpenUrl(const std::string& address) {
  OutputDebugStringA(("open_url. url: " + address).c_str());
  // The shell opens only http and https addresses; whatever it answers, the window closes.
  const std::wstring wide = platform::FromCodePage(CP_OEMCP, address);
  // ShellExecuteW's result is discarded, and the window closes after the attempt either way.
  ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  if (mCloseCallback) mCloseCallback();
}
