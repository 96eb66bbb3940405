// The script that removes the installation after the launcher has quit.
//
// It is written to "uninstall.sh" in the settings folder and run by /bin/sh, detached: it removes
// the install folder, retrying once a second while the folder is still there, then deletes the
// desktop entry and finally itself.
#pragma once

#include <string>

namespace install {

inline constexpr const char* kUninstallScriptName = "uninstall.sh";

// True when `folder` may be removed with everything in it: its last component is "qeld_vantu"
// and it is neither "/" nor the home folder. A damaged settings file must never make the
// uninstall delete a user's files.
bool IsRemovableInstallFolder(const std::string& folder, const std::string& home);

// The script's text. The folder removal is left out when the folder is not removable.
std::string UninstallScript(const std::string& installFolder, const std::string& shortcutPath,
                            const std::string& scriptPath, bool removeFolder);

}  // namespace install
