// The game channel's callbacks, on the channel server's thread: the payment window and the end.
#include <memory>

#include "app/lib/channel_message.h"
#include "app/lib/launcher_constants.h"
#include "app/lib/pay_address.h"
#include "app/qeld_game_launcher_vantu.h"
#include "platform/kernel/debug_output.h"
#include "platform/kernel/working_set.h"
#include "web/pay_window.h"

void QeldGameLauncherVantu::OnWebSocketOpenCallback() {
  OutputDebugStringA("OnWebSocketOpenCallback");
  mGameConnected = true;
  // The login window is gone: the launcher only serves the channel while the game runs, so the
  // pages the login touched go back to the system.
  platform::TrimWorkingSet();
}

void QeldGameLauncherVantu::OnWebSocketCloseCallback() {
  OutputDebugStringA("OnWebSocketCloseCallback");
  CloseMainWindow();
}

void QeldGameLauncherVantu::OnWebSocketMessageCallback(const std::string& message) {
  OutputDebugStringA(("OnWebSocketMessageCallback: " + message).c_str());
  std::optional<app::ChannelCommand> command = app::ParseChannelMessage(message);
  if (!command) return;
  switch (command->kind) {
    case app::ChannelCommand::Kind::Pay: {
      // The pay window carries the player's cookies: it opens the publisher's pages only.
      if (!app::IsPublisherPayAddress(command->payUrl, app::kWebSdkUrl)) {
        OutputDebugStringA(("pay_url refused, not a page of the publisher: " + command->payUrl).c_str());
        break;
      }
      std::string url = app::RewritePayAddress(command->payUrl);
      // Released once ShowModal has returned: by then its window is gone and nothing uses it.
      auto pay = std::make_unique<PayWindow>();
      pay->mLoadUrl = url;
      OutputDebugStringA(("pay_url: " + url).c_str());
      pay->Create(mGameHwnd.load(), L"pay",
                  WS_POPUPWINDOW | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_DLGFRAME, WS_EX_WINDOWEDGE,
                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr);
      pay->CenterWindow();
      pay->ShowModal();
      break;
    }
    case app::ChannelCommand::Kind::GameExit: CloseMainWindow(); break;
    case app::ChannelCommand::Kind::Other: break;
  }
}
