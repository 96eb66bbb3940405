// Installing the launcher after every unpacked package: a copy of itself in the install folder,
// a desktop shortcut to that copy, and the per-user uninstall entry with the menu entry. Failures
// are silent: none of them stops the launch. Runs on the thread that unpacked the package.
#pragma once

#include <string>

#include "platform/types.h"

namespace app {

inline constexpr const char* kLauncherCopyName = "Ashveiled.exe";

// The installed copy's path: the install folder plus "Ashveiled.exe".
std::string InstalledLauncherPath(HWND owner);

// Copies the running launcher (`modulePath`) over the installed copy and writes
// "Copy Launcher, from <module> to <copy>" whether or not the copy succeeded.
void CopyLauncher(HWND owner, const std::string& modulePath);

// Writes "DisplayIcon", "UninstallString" (the copy's path, unquoted, then " -uninstall"),
// "DisplayName" and "DisplayVersion", and the menu entry whose "Uninstall" action runs that
// command (install/menu_entry.h).
void RegisterUninstall(HWND owner);

}  // namespace app
