// CWebBrowserExUI: the browser control with the script bridge of the launcher's web windows.
//
// The control's own IDispatch is the page's window.external, offering exactly four functions:
// login_success(text) (id 200), close_window() (201), init_client() (202) and open_url(address)
// (203); names are matched with regard to case. A command runs on the window's thread when the
// page's call arrives; the page does not wait for it (calls and answers keep their order per
// page). init_client answers into the page's game_sdk object: init_client_return with the client
// configuration, then init_device_return with the device description. Results reach the owning
// window only through mCloseCallback and mLoginCallback. Every other dispatch id is a browser
// event (CWebBrowserUI). A page's call runs only when it comes from the top frame of a document
// whose origin is mPageOrigin (the origin of the page the window opened); calls from frames and
// from pages of other origins are dropped with a debug line. Belongs to the thread of its window.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/control/web_browser.h"

class CWebBrowserExUI : public SkinUI::CWebBrowserUI, public IExternalCallGate {
 public:
  // Dispatch ids of the page's commands.
  static constexpr DISPID kLoginSuccess = 200;
  static constexpr DISPID kCloseWindow = 201;
  static constexpr DISPID kInitClient = 202;
  static constexpr DISPID kOpenUrl = 203;

  CWebBrowserExUI();
  ~CWebBrowserExUI() override;

  std::wstring_view GetClass() const override;  // "WebBrowserExUI"
  // "WebBrowserEx" (without regard to case) answers this control; others as CActiveXUI does.
  void* GetInterface(std::wstring_view name) override;

  // IUnknown: IExternalCallGate besides what CWebBrowserUI answers (one identity).
  HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
  ULONG AddRef() override { return SkinUI::CWebBrowserUI::AddRef(); }
  ULONG Release() override { return SkinUI::CWebBrowserUI::Release(); }

  // IExternalCallGate: S_OK for a call from the top frame whose origin is mPageOrigin; else a
  // debug line naming the call and the caller's origin (never its arguments) and S_FALSE.
  HRESULT AllowsExternalCall(const std::wstring& name, bool topFrame, const std::string& origin) override;

  // IDocHostUIHandler: window.external is this control's IDispatch.
  HRESULT GetExternal(IDispatch** ppDispatch) override;
  // IDispatch: the four command names (first name only, exact case); anything else is
  // DISP_E_UNKNOWNNAME with DISPID_UNKNOWN.
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) override;
  // Ids 200 to 203 run their command and answer S_OK; other ids are browser events.
  HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams, VARIANT* pVarResult,
                 EXCEPINFO* pExcepInfo, UINT* puArgErr) override;

  // Set by the owning window before the first navigation.
  std::function<void()> mCloseCallback;
  std::function<void(std::string)> mLoginCallback;
  std::string mDevice;  // the device identity; empty in the pay window
  // The origin whose top document the page's calls are taken from (web_bridge::OriginOf of the
  // address the window opened); empty: none.
  std::string mPageOrigin;

 protected:
  std::vector<std::wstring> ExternalNameCandidates() const override;

 private:
  void LoginSuccess(std::string text);
  void CloseWindow();
  void InitClient();
  void OpenUrl(const std::string& address);
};
