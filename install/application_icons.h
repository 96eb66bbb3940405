// The application icon in the user's icon theme: the executable's icon pictures as
// $XDG_DATA_HOME/icons/hicolor/<N>x<N>/apps/qeld-launcher.png, one per size, so that desktop entries
// name it "qeld-launcher" and the desktop picks the size it needs. Thread-safe.
#pragma once

#include <string>
#include <vector>

namespace install {

// Where the icon files go, one per square size the executable carries (written or not).
std::vector<std::string> ApplicationIconPaths();

// Writes every size, making the folders, each file replaced all at once. False when one could not
// be written (the others are still written).
bool InstallApplicationIcons();

}  // namespace install
