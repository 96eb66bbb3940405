#include "install/install_location.h"

#include <cstdio>
#include <vector>

#include "install/app_data_folder.h"
#include "install/config_value.h"
#include "install/make_dirs.h"
#include "install/to_ansi.h"
#include "platform/kernel/debug_output.h"
#include "platform/kernel/path_separator.h"
#include "platform/kernel/private_folder.h"
#include "platform/kernel/volumes.h"

namespace {

void log(const std::string& text) { OutputDebugStringA(text.c_str()); }

// The drive roots, read up to the list's final terminator (roots here vary in length).
std::vector<std::wstring> driveRoots() {
  DWORD needed = GetLogicalDriveStringsW(0, nullptr);
  std::wstring list(needed, L'\0');
  DWORD length = GetLogicalDriveStringsW(needed, list.data());
  std::vector<std::wstring> roots;
  if (length == 0 || length >= needed) return roots;  // none, or the table grew meanwhile
  for (const wchar_t* root = list.c_str(); *root; root += roots.back().size() + 1) roots.emplace_back(root);
  return roots;
}

// Bytes as megabytes, the way the sizes are logged: single precision, "%f".
std::string megabytes(ULONGLONG bytes) {
  float value = static_cast<float>(bytes) * 0.0009765625f * 0.0009765625f;
  char text[64];
  std::snprintf(text, sizeof text, "%f", value);
  return text;
}

// Whether a stored install folder may be used: it is, when missing (made later, by the download
// step) or private. A folder of ours that others may write to loses their write bits: the game in
// it stays the player's (only its owner or root could have opened it). Anything else is left as
// it is, and another folder is chosen.
bool StoredFolderUsable(const std::string& path) {
  platform::CheckedFolder folder = platform::CheckFolder(path);
  if (folder.check == platform::FolderCheck::OpenToOthers) {
    platform::TightenFolder(folder);
    if (folder.check == platform::FolderCheck::Private) log("install_path tightened:" + path);
  }
  if (folder.check == platform::FolderCheck::Private || folder.check == platform::FolderCheck::Missing) return true;
  log("install_path refused:" + path + " " + platform::FolderCheckText(folder));
  return false;
}

}  // namespace

std::string ChooseInstallDisk() {
  std::vector<std::wstring> roots = driveRoots();
  if (roots.empty()) return "";
  ULONGLONG best = 0;
  std::size_t chosen = 0;
  for (std::size_t i = 0; i < roots.size(); ++i) {
    std::string root = ToAnsi(roots[i]);
    switch (GetDriveTypeW(roots[i].c_str())) {
      case DRIVE_UNKNOWN: log("未知设备" + root); continue;
      case DRIVE_REMOVABLE: log("可移动式磁盘" + root); continue;
      case DRIVE_FIXED: log("硬盘" + root); break;
      case DRIVE_REMOTE: log("网络磁盘" + root); continue;
      case DRIVE_CDROM: log("光驱" + root); continue;
      case DRIVE_RAMDISK: log("虚拟RAM磁盘" + root); continue;
      default: break;
    }
    ULARGE_INTEGER available, total, free;
    if (!GetDiskFreeSpaceExW(roots[i].c_str(), &available, &total, &free)) {
      log("设备未准备好");
    } else {
      log(root + " totalspace:" + megabytes(total.QuadPart) + " MB");
      log(root + " freespace:" + megabytes(available.QuadPart) + " MB");
      if (available.QuadPart >= best) {
        best = available.QuadPart;
        chosen = i;
      }
    }
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
  return ToAnsi(roots[chosen]);
}

std::string GetInstallPath(HWND owner, const std::string& name) {
  std::string settings = GetAppDataFolder(owner);
  std::string value = GetConfigValue("install_path", settings);
  if (!value.empty()) {
    log("install_path had created." + value);
    if (StoredFolderUsable(value)) return value;
  }
  std::string root = ChooseInstallDisk();
  std::string path;
  // An empty root would make the folder relative to wherever the process happens to run.
  const bool made = !root.empty() && MakeDirs(root + name + platform::kPathSeparator) == 0;
  // A folder that was there before may be another user's, or open to them: it is not ours to use,
  // nor to change.
  const platform::CheckedFolder folder = made ? platform::CheckFolder(root + name) : platform::CheckedFolder{};
  if (made && folder.check == platform::FolderCheck::Private) {
    log("disk:" + root + " can write.");
    path = root + name;
  } else {
    if (made)
      log("dir:" + root + name + " refused: " + platform::FolderCheckText(folder));
    else
      log("dir:" + root + name + " create fail.");
    path = settings + platform::kPathSeparator + name + platform::kPathSeparator;
    log("change install path:" + path);
  }
  if (value.empty())
    SetConfigValue("install_path", path, settings);
  else
    ReplaceConfigValue("install_path", path, settings);
  return path;
}
