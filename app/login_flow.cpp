// The login: the login window on the thread that opens it, and what its two outcomes lead to.
#include "app/lib/launcher_constants.h"
#include "app/lib/login_result.h"
#include "app/qeld_game_launcher_vantu.h"
#include "platform/kernel/debug_output.h"
#include "platform/kernel/masked_text.h"
#include "platform/kernel/working_set.h"
#include "web/login_window.h"

void QeldGameLauncherVantu::OpenLoginWindow() {
  ::ShowWindow(mHwnd, SW_HIDE);
  // The main window's work (package check, download, unpacking, install) is over: the pages it
  // touched go back to the system before the login window brings in what it needs.
  platform::TrimWorkingSet();
  mLoginWindow = new LoginWindow(app::kWebSdkUrl, mDevice);  // lives until the process ends
  mLoginWindow->mCloseCallback = [this] { onLoginWindowClose(); };
  mLoginWindow->mLoginCallback = [this](std::string result) { onLoginSucc(std::move(result)); };
  mLoginWindow->Create(nullptr, L"QeldGameLauncherVantu", WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, 0);
  mLoginWindow->CenterWindow();
  ::ShowWindow(mLoginWindow->GetHWND(), SW_SHOW);
  SkinUI::CWindowManagerUI::MessageLoop();
}

void QeldGameLauncherVantu::onLoginWindowClose() {
  OutputDebugStringA("QeldGameLauncherVantu onLoginWindowClose");
  CloseMainWindow();
}

void QeldGameLauncherVantu::onLoginSucc(std::string result) {
  OutputDebugStringA("QeldGameLauncherVantu onLoginSucc");
  if (mLoginWindow) mLoginWindow->Close(1);
  std::optional<app::LoginResult> login = app::ParseLoginResult(result);
  if (!login) {
    // Both windows are gone by now: ending here keeps an invisible launcher from holding the
    // single-instance lock for ever.
    OutputDebugStringA("AppLogin, parse json fail");
    CloseMainWindow();
    return;
  }
  mUid = login->uid;
  mLoginToken = login->loginToken;
  OutputDebugStringA(
      ("QeldGameLauncherVantu, uid: " + mUid + ", token: " + platform::MaskedSecret(mLoginToken)).c_str());
  StartGame();
}
