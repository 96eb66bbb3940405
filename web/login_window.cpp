/*
 * Implements the login window. The constructor fixes the page address, and InitWindow wires the
 * browser control's callbacks to AppClose and AppLogin. The close button, Escape and the system
 * close each end in Close(1) followed by mCloseCallback.
 */
#include "web/login_window.h"

#include <utility>

#include "platform/codepage/codepage.h"
#include "platform/kernel/debug_output.h"
#include "platform/kernel/masked_text.h"
#include "platform/window/window.h"
#include "web/client_configuration.h"
#include "web/custom_web_event_handler.h"
#include "web/skin_window_parts.h"
#include "web/web_browser_ex.h"

LoginWindow::LoginWindow(std::string webSdkBase, std::string device) : mDevice(std::move(device)) {
  RECT desktop{};
  // The desktop window's client rectangle gives the screen size written into the address, measured
  // once here.
  GetClientRect(GetDesktopWindow(), &desktop);
  mLoadUrl = client_configuration::LoginAddress(webSdkBase, desktop.right - desktop.left, desktop.bottom - desktop.top,
                                                mDevice);
  // The device identity is masked in the logged address.
  OutputDebugStringA(("LoginWindow, mLoadUrl=" + platform::WithSecretsMasked(mLoadUrl, {mDevice})).c_str());
}

LoginWindow::~LoginWindow() = default;

LPCWSTR LoginWindow::GetWindowClassName() const { return L"LoginWindow"; }

void LoginWindow::InitWindow() {
  web_windows::DropSizingFrame(hWnd_);
  mBrowser = web_windows::FindBrowser(pm_);
  // Without the browser control, the page is never loaded and no callbacks are wired.
  if (!mBrowser) return;
  // The handler holds no state, so one serves every login window for the life of the process
  // (the control does not own its handler).
  static CCustomWebEventHandler handler;
  mBrowser->mDevice = mDevice;
  // The lambdas capture this, so the window object must outlive the browser control's use of them.
  mBrowser->mCloseCallback = [this] { AppClose(); };
  mBrowser->mLoginCallback = [this](std::string param) { AppLogin(std::move(param)); };
  mBrowser->SetEventHandler(&handler);
  web_windows::NavigateBlankThen(*mBrowser, mLoadUrl);
}

std::wstring LoginWindow::GetSkinFolder() { return L""; }
std::wstring LoginWindow::GetSkinFile() { return L"login.xml"; }

LRESULT LoginWindow::ResponseDefaultKeyEvent(WPARAM wParam) {
  if (wParam != VK_ESCAPE) return SkinUI::WindowImplBase::ResponseDefaultKeyEvent(wParam);
  AppClose();
  return 1;
}

LRESULT LoginWindow::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  if ((wParam & 0xFFF0) != SC_CLOSE) return SkinUI::WindowImplBase::OnSysCommand(uMsg, wParam, lParam, bHandled);
  AppClose();
  return 0;
}

SkinUI::UILIB_RESOURCETYPE LoginWindow::GetResourceType() const { return SkinUI::UILIB_ZIPRESOURCE; }
LPCWSTR LoginWindow::GetResourceID() const { return web_windows::kSkinResourceId; }

void LoginWindow::Notify(SkinUI::TNotifyUI& msg) {
  OutputDebugStringA("LoginWindow Notify...");
  // Only clicks are handled; other notifications never reach NotifyPump.
  if (msg.sType != L"click") return;
  // The close button is taken here before OnClick, whose closebtn case only calls Close, so the
  // controller is told as well.
  if (msg.pSender && msg.pSender->GetName() == L"closebtn") {
    OutputDebugStringA("LoginWindow, AppClose");
    Close(1);
    if (mCloseCallback) mCloseCallback();
    return;
  }
  OnClick(msg);
}

SkinUI::CControlUI* LoginWindow::CreateControl(const std::wstring& pstrClass) {
  return web_windows::CreateBrowserControl(pstrClass);
}

void LoginWindow::AppClose() {
  OutputDebugStringA("LoginWindow, AppClose");
  Close(1);
  if (mCloseCallback) mCloseCallback();
}

void LoginWindow::AppLogin(std::string param) {
  // The login_token value is masked only in the log; param reaches mLoginCallback unchanged.
  OutputDebugStringA(("LoginWindow, AppLogin, param: " + platform::WithJsonValueMasked(param, "login_token")).c_str());
  if (mLoginCallback) mLoginCallback(param);
}
