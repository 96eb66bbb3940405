// The launcher's entry in the applications menu: $XDG_DATA_HOME/applications/qeld-launcher.desktop.
// It starts the installed launcher copy, shows the application icon, and offers the desktop action
// "Uninstall", which runs the copy with "-uninstall": the uninstall entry a player can reach. While
// it exists it stands in for a system-wide entry of the same name (the Debian package's). Thread-safe.
#pragma once

#include <string>

namespace install {

std::string MenuEntryPath();

// Writes (or replaces) the entry named `name` for the launcher copy `launcher`, making the folder.
// False when it could not be written.
bool WriteMenuEntry(const std::string& name, const std::string& launcher);

// Deletes the entry; nothing happens when there is none.
void RemoveMenuEntry();

}  // namespace install
