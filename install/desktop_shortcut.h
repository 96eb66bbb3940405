// The desktop shortcut to the installed launcher: a desktop entry "Ormavel.desktop" in the user's
// desktop folder, showing the application icon from the user's icon theme. Safe from any thread
// (each call initialises COM for itself).
#pragma once

#include <string>

namespace install {

inline constexpr const char* kShortcutFileName = "Ormavel.desktop";

// The user's desktop folder (narrow, UTF-8), "" when the shell cannot name it.
std::string GetDesktopFolder();

// The desktop folder plus "/Ormavel.desktop"; "" when there is no desktop folder, so that nothing
// is ever written to or deleted from a path made without one.
std::string DesktopShortcutPath();

// Puts the application icon into the user's icon theme (install/application_icons.h), then makes
// (or replaces) the shortcut that starts `target`. Failures are silent; no debug line.
void CreateDesktopShortcut(const std::string& target);

}  // namespace install
