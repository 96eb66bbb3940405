// The script that removes the installation after the launcher has quit.
//
// It is written to "uninstall.sh" in the settings folder and run by /bin/sh, detached: it removes
// the install folder, retrying once a second while the folder is still there, then deletes the
// desktop entry and the icon files it showed, and finally itself.
#pragma once

#include <string>
#include <vector>

namespace install {

inline constexpr const char* kUninstallScriptName = "uninstall.sh";

// True when `folder` may be removed with everything in it: its last component is "qeld_vantu"
// and it is neither "/" nor the home folder. A damaged settings file must never make the
// uninstall delete a user's files.
bool IsRemovableInstallFolder(const std::string& folder, const std::string& home);

// The script's text: the folder removal (left out when the folder is not removable), then one
// deletion for each of `files` in order (empty paths are skipped), then the script's own.
std::string UninstallScript(const std::string& installFolder, const std::vector<std::string>& files,
                            const std::string& scriptPath, bool removeFolder);

}  // namespace install
