// The uninstall run ("-uninstall"): the registration and the menu entry go, the launcher quits,
// and a script started detached removes the install folder once the launcher is gone, then the
// desktop shortcut and the icons.
#include <vector>

#include "app/lib/launcher_constants.h"
#include "app/qeld_game_launcher_vantu.h"
#include "install/app_data_folder.h"
#include "install/application_icons.h"
#include "install/desktop_shortcut.h"
#include "install/install_location.h"
#include "install/menu_entry.h"
#include "install/uninstall_registration.h"
#include "install/uninstall_script.h"
#include "platform/kernel/atomic_file.h"
#include "platform/kernel/debug_output.h"
#include "platform/kernel/path_separator.h"
#include "platform/shell/shell_execute.h"
#include "platform/shell/special_folders.h"
#include "sdk/web_socket_server.h"

void QeldGameLauncherVantu::RunUninstall() {
  OutputDebugStringA("由控制面板的卸载程序中启动该程序");
  OutputDebugStringA(mModulePath.substr(0, mModulePath.rfind(platform::kPathSeparator)).c_str());
  install::RemoveUninstallValues();
  install::RemoveMenuEntry();  // the menu's way to the uninstall goes with the registry's
  mGameHwnd = nullptr;
  mRunning = false;
  HobraSdk::gWebSocketServer.stop();
  PostQuitMessage(0);

  const std::string scriptPath = GetAppDataFolder(mHwnd) + platform::kPathSeparator + install::kUninstallScriptName;
  // The folder as it really is, only when it is the player's own: a stored path through a link, or
  // another user's folder, must never have the script empty what lies behind it.
  const std::string stored = GetInstallPath(mHwnd, app::kInstallFolderName);
  const std::string installFolder = install::RemovableInstallFolder(stored, platform::HomeFolder());
  if (installFolder.empty()) OutputDebugStringA(("install folder left: missing, or not a private folder: " + stored).c_str());
  std::vector<std::string> files = install::ApplicationIconPaths();
  files.insert(files.begin(), install::DesktopShortcutPath());

  // Written in one piece, never through a link; ends with a line end.
  platform::WriteFileAtomically(scriptPath,
                                install::UninstallScript(installFolder, files, scriptPath, !installFolder.empty()), 0600);
  ShellExecuteA(nullptr, nullptr, scriptPath.c_str(), nullptr, nullptr, SW_HIDE);
}
