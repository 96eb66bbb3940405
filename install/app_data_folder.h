// The launcher's settings folder: the user's local application-data folder + "/QELD_VANTU".
// It holds data.cof, the extraction library and, during an uninstall, the uninstall script.
// Thread-safe.
#pragma once

#include <string>

#include "platform/types.h"

// Logs the folder (wide debug output) and returns it as ANSI-code-page text. The folder is not
// created here. owner is the window on whose behalf the shell is asked; it does not change the
// answer.
std::string GetAppDataFolder(HWND owner);

// The same folder, without the debug line: for looking at the settings before anything is shown.
std::string AppDataFolderPath();
