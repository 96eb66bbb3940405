// LoginWindow: the skinned window ("login.xml") that shows the publisher's login page.
//
// The constructor composes the login page address from the web SDK base address, the client
// configuration, the desktop's size at that moment and the device identity. InitWindow hooks the
// "browser" control's bridge to AppClose and AppLogin, installs the event handler and navigates to
// "about:blank" and then to the address. The controller learns of a close (close button, Escape,
// the window manager's close, the page's "close_window" or "open_url") through mCloseCallback and of a login through
// mLoginCallback. Everything after Create runs on the thread that called Create.
#pragma once

#include <functional>
#include <string>

#include "ui/window/window_impl_base.h"

class CWebBrowserExUI;

class LoginWindow : public SkinUI::WindowImplBase {
 public:
  LoginWindow(std::string webSdkBase, std::string device);
  ~LoginWindow() override;

  LPCWSTR GetWindowClassName() const override;
  void InitWindow() override;
  std::wstring GetSkinFolder() override;
  std::wstring GetSkinFile() override;
  // Escape runs mCloseCallback like the close button, so the controller never goes on without a
  // visible window.
  LRESULT ResponseDefaultKeyEvent(WPARAM wParam) override;
  // The window manager's close (its close button, Alt+F4) does what the close button does: a
  // window gone without mCloseCallback would leave the launcher running with nothing to show.
  LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  SkinUI::UILIB_RESOURCETYPE GetResourceType() const override;
  LPCWSTR GetResourceID() const override;
  void Notify(SkinUI::TNotifyUI& msg) override;
  SkinUI::CControlUI* CreateControl(const std::wstring& pstrClass) override;

  // The page asked to close (or opened an address in the system browser).
  void AppClose();
  // The page reported a login; the window stays open.
  void AppLogin(std::string param);

  std::string mLoadUrl;
  std::string mDevice;
  CWebBrowserExUI* mBrowser = nullptr;
  std::function<void()> mCloseCallback;
  std::function<void(std::string)> mLoginCallback;
};
