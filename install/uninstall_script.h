// The script that removes the installation after the launcher has quit.
//
// It is written to "uninstall.sh" in the settings folder and run by /bin/sh, detached: it removes
// the install folder, trying once a second while the folder is still there, then deletes the
// desktop entry and the icon files it showed, and finally itself. When the folder is still there
// after the last try, it gives up: it says so on standard error, keeps the shortcut (the launcher
// copy it starts is still there) and itself (the player can run it again) and ends with status 1.
#pragma once

#include <string>
#include <vector>

namespace install {

inline constexpr const char* kUninstallScriptName = "uninstall.sh";
// How often the script tries to remove the install folder, one second apart.
inline constexpr int kUninstallTries = 30;

// True when `folder` may be removed with everything in it: its last component is "qeld_vantu"
// and it is neither "/" nor the home folder. A damaged settings file must never make the
// uninstall delete a user's files.
bool IsRemovableInstallFolder(const std::string& folder, const std::string& home);

// The folder the script may remove, as it really is on disk: `folder` resolved (no trailing or
// doubled "/", no "." or ".."), only when no link lies anywhere on its way (a link would have the
// script empty its target), it passes IsRemovableInstallFolder and it is a private folder of the
// player's (platform/kernel/private_folder.h). "" otherwise: nothing is removed then.
std::string RemovableInstallFolder(const std::string& folder, const std::string& home);

// The script's text: the folder removal (left out when the folder is not removable; at most
// `tries` attempts), then one deletion for each of `files` in order (empty paths are skipped),
// then the script's own. Paths are single-quoted: quotes, "$", backticks and line ends in them
// reach the commands as they are.
std::string UninstallScript(const std::string& installFolder, const std::vector<std::string>& files,
                            const std::string& scriptPath, bool removeFolder, int tries = kUninstallTries);

}  // namespace install
