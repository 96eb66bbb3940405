// The install folder: chosen once, on the local disk with the most free space, and remembered in
// data.cof under "install_path". Nothing is locked; the launcher's calls never overlap.
#pragma once

#include <string>

#include "platform/types.h"

// The stored "install_path" when it has a value ("install_path had created." + value) and that
// folder is missing (the download step makes it) or private (platform/kernel/private_folder.h). A
// stored folder of ours that others may write to is tightened first ("install_path tightened:" +
// value); one that still fails, a link, or another user's is left alone ("install_path refused:" +
// value + why) and a folder is chosen again, replacing the stored value. Choosing: a drive root +
// name when MakeDirs can make that folder and it is private ("disk:" + root + " can write."), else
// the fallback settings folder + "/" + name + "/" ("dir:" + root + name + " create fail." or
// "dir:" + root + name + " refused: " + why, then "change install path:" + path); the result is
// offered to data.cof and returned. With no drive at all, the fallback is used.
std::string GetInstallPath(HWND owner, const std::string& name);

// The drive root, among the fixed disks, with the most free space available to the user; the later
// drive wins a tie. Logs each drive's type and sizes. With no drive measured, the first root in the
// list; with no drive at all, "".
std::string ChooseInstallDisk();
