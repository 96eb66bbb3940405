// The uninstall run ("-uninstall"): the registration and the menu entry go, the launcher quits,
// and a script started detached removes the install folder once the launcher is gone, then the
// desktop shortcut and the icons.
#include <vector>

#include "app/lib/launcher_constants.h"
#include "app/lib/player_messages.h"
#include "app/qeld_game_launcher_vantu.h"
#include "install/app_data_folder.h"
#include "install/application_icons.h"
#include "install/desktop_shortcut.h"
#include "install/install_location.h"
#include "install/make_dirs.h"
#include "install/menu_entry.h"
#include "install/uninstall_registration.h"
#include "install/uninstall_script.h"
#include "platform/codepage/codepage.h"
#include "platform/kernel/atomic_file.h"
#include "platform/kernel/debug_output.h"
#include "platform/kernel/path_separator.h"
#include "platform/shell/shell_execute.h"
#include "platform/shell/special_folders.h"
#include "platform/window/message_box.h"
#include "sdk/web_socket_server.h"

void QeldGameLauncherVantu::RunUninstall() {
  OutputDebugStringA("由控制面板的卸载程序中启动该程序");
  OutputDebugStringA(mModulePath.substr(0, mModulePath.rfind(platform::kPathSeparator)).c_str());
  mGameHwnd = nullptr;
  mRunning = false;
  HobraSdk::gWebSocketServer.stop();

  const std::string dataFolder = GetAppDataFolder(mHwnd);
  const std::string scriptPath = dataFolder + platform::kPathSeparator + install::kUninstallScriptName;
  // The folder as it really is, only when it is the player's own: a stored path through a link, or
  // another user's folder, must never have the script empty what lies behind it.
  const std::string stored = GetInstallPath(mHwnd, app::kInstallFolderName);
  const std::string installFolder = install::RemovableInstallFolder(stored, platform::HomeFolder());
  if (installFolder.empty())
    OutputDebugStringA(("install folder left: missing, or not a private folder: " + stored).c_str());
  std::vector<std::string> files = install::ApplicationIconPaths();
  files.insert(files.begin(), install::DesktopShortcutPath());

  // Written in one piece, never through a link; ends with a line end, into the settings folder as a
  // first start makes it (a player may have removed it). Without the script nothing is removed: the
  // registration and the menu entry stay, so the player can choose the uninstall again once the
  // folder takes the file.
  MakeDirs(dataFolder + platform::kPathSeparator);
  if (platform::WriteFileAtomically(scriptPath,
                                    install::UninstallScript(installFolder, files, scriptPath, !installFolder.empty()),
                                    0600) != platform::AtomicWriteResult::Written) {
    OutputDebugStringA(("uninstall script not written: " + scriptPath).c_str());
    const std::string text = app::UninstallNotStartedText(dataFolder);
    OutputDebugStringA(("shown: " + text).c_str());
    // Before the quit, which would end the box at once.
    MessageBoxW(nullptr, platform::FromUtf8(text).c_str(), app::kProductName, MB_OK | MB_ICONERROR);
    PostQuitMessage(0);
    return;
  }
  install::RemoveUninstallValues();
  install::RemoveMenuEntry();  // the menu's way to the uninstall goes with the registry's
  PostQuitMessage(0);
  ShellExecuteA(nullptr, nullptr, scriptPath.c_str(), nullptr, nullptr, SW_HIDE);
}
