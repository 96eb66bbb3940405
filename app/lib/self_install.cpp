/*
 * Installs a copy of the running launcher into the install folder and registers that copy for
 * uninstall and the menu. Both steps use the path from InstalledLauncherPath. CopyLauncher records
 * where the copy came from only when the copy succeeded.
 */
#include "app/lib/self_install.h"

#include "app/lib/copy_refresh.h"
#include "app/lib/launcher_constants.h"
#include "install/install_location.h"
#include "install/menu_entry.h"
#include "install/to_ansi.h"
#include "install/uninstall_registration.h"
#include "platform/codepage/codepage.h"
#include "platform/kernel/debug_output.h"
#include "platform/kernel/file_copy.h"
#include "platform/kernel/path_separator.h"

namespace app {

std::string InstalledLauncherPath(HWND owner) {
  // The folder comes from GetInstallPath, which is given the owner window.
  return GetInstallPath(owner, kInstallFolderName) + platform::kPathSeparator + kLauncherCopyName;
}

void CopyLauncher(HWND owner, const std::string& modulePath) {
  std::string destination = InstalledLauncherPath(owner);
  // The copy's later starts look there for a newer launcher (copy_refresh.h).
  if (CopyFileW(platform::FromCodePage(CP_ACP, modulePath).c_str(), platform::FromCodePage(CP_ACP, destination).c_str(),
                FALSE))
    RecordLauncherSource(modulePath);
  // Written whether or not the copy succeeded.
  OutputDebugStringA(("Copy Launcher, from " + modulePath + " to " + destination).c_str());
}

void RegisterUninstall(HWND owner) {
  std::string launcher = InstalledLauncherPath(owner);
  install::SetUninstallValue("DisplayIcon", launcher);
  // The path is not quoted, and the flag follows after a single space.
  install::SetUninstallValue("UninstallString", launcher + " -uninstall");
  install::SetUninstallValue("DisplayName", ToAnsi(kProductName));
  // A fixed display version, not the game's version.
  install::SetUninstallValue("DisplayVersion", "1");
  install::WriteMenuEntry(ToAnsi(kProductName), launcher);
}

}  // namespace app
