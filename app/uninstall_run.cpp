// The uninstall run ("-uninstall"): the registration and the menu entry go, the launcher quits,
// and a script started detached removes the install folder once the launcher is gone, then the
// desktop shortcut and the icons.
#include <fstream>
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
  std::string installFolder = GetInstallPath(mHwnd, app::kInstallFolderName);
  if (installFolder.size() > 1 && installFolder.back() == platform::kPathSeparator) installFolder.pop_back();
  std::vector<std::string> files = install::ApplicationIconPaths();
  files.insert(files.begin(), install::DesktopShortcutPath());
  const bool removable = install::IsRemovableInstallFolder(installFolder, platform::HomeFolder());

  std::ofstream script(scriptPath, std::ios::trunc);
  script << install::UninstallScript(installFolder, files, scriptPath, removable);  // ends with a line end
  script.close();
  ShellExecuteA(nullptr, nullptr, scriptPath.c_str(), nullptr, nullptr, SW_HIDE);
}
