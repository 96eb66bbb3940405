/*
 * Hosts the payment page in a skinned window. InitWindow finds the skin's browser control, routes
 * its close callback to AppClose and starts the navigation. After that, each close route (the
 * skin's close button, the system close, the page's commands) ends the window with 1.
 */
#include "web/pay_window.h"

#include "platform/kernel/debug_output.h"
#include "web/custom_web_event_handler.h"
#include "web/skin_window_parts.h"
#include "web/web_browser_ex.h"

PayWindow::PayWindow() = default;
PayWindow::~PayWindow() = default;

LPCWSTR PayWindow::GetWindowClassName() const { return L"PayWindow"; }

void PayWindow::InitWindow() {
  web_windows::DropSizingFrame(hWnd_);
  mBrowser = web_windows::FindBrowser(pm_);
  if (!mBrowser) return;
  // Stateless: one handler serves every pay window (a new window opens for each payment).
  static CustomPayWebEventHandler handler;
  mBrowser->mCloseCallback = [this] { AppClose(); };
  mBrowser->SetEventHandler(&handler);
  web_windows::NavigateBlankThen(*mBrowser, mLoadUrl);
}

std::wstring PayWindow::GetSkinFolder() { return L""; }
std::wstring PayWindow::GetSkinFile() { return L"pay.xml"; }
SkinUI::UILIB_RESOURCETYPE PayWindow::GetResourceType() const { return SkinUI::UILIB_ZIPRESOURCE; }
LPCWSTR PayWindow::GetResourceID() const { return web_windows::kSkinResourceId; }

void PayWindow::Notify(SkinUI::TNotifyUI& msg) {
  if (msg.sType == L"click" && msg.pSender && msg.pSender->GetName() == L"close_btn") Close(1);
}

LRESULT PayWindow::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  // The system uses the low four bits of wParam, so they are masked before the compare. Every
  // other system command keeps the base behaviour, while SC_CLOSE never reaches it and closes only
  // through AppClose.
  if ((wParam & 0xFFF0) != SC_CLOSE) return SkinUI::WindowImplBase::OnSysCommand(uMsg, wParam, lParam, bHandled);
  AppClose();
  return 0;
}

SkinUI::CControlUI* PayWindow::CreateControl(const std::wstring& pstrClass) {
  return web_windows::CreateBrowserControl(pstrClass);
}

void PayWindow::AppClose() {
  OutputDebugStringA("Close PayWindow");
  Close(1);
}
