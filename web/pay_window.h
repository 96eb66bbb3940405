// PayWindow: the 1x1 skinned window ("pay.xml") whose browser runs the payment page.
//
// The controller sets mLoadUrl, creates the window over the game's window, centres it and runs
// ShowModal, which returns 1 once the page's "close_window" or "open_url" (or Escape, or the
// window manager's close) closed it.
// The page only drives the script bridge; the window shows it nothing. On X11 a window of another
// client (the game) cannot be disabled by us, so modality over the game is window-manager level
// only (transient-for). Everything runs on the thread that called Create.
#pragma once

#include <string>

#include "ui/window/window_impl_base.h"

class CWebBrowserExUI;

class PayWindow : public SkinUI::WindowImplBase {
 public:
  PayWindow();
  ~PayWindow() override;

  LPCWSTR GetWindowClassName() const override;
  void InitWindow() override;
  std::wstring GetSkinFolder() override;
  std::wstring GetSkinFile() override;
  SkinUI::UILIB_RESOURCETYPE GetResourceType() const override;
  LPCWSTR GetResourceID() const override;
  void Notify(SkinUI::TNotifyUI& msg) override;
  // The window manager's close (Alt+F4) ends the window as the page's "close_window" does.
  LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  SkinUI::CControlUI* CreateControl(const std::wstring& pstrClass) override;

  // The browser's close callable (the page's "close_window" and "open_url"): writes
  // "Close PayWindow" and closes with 1.
  void AppClose();

  std::string mLoadUrl;
  CWebBrowserExUI* mBrowser = nullptr;
};
