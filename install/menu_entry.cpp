/*
 * Builds the applications-menu entry as a DesktopEntry and writes it at MenuEntryPath, under the
 * XDG data folder. Removal deletes the path from the same function, so writing and removing always
 * agree on the location.
 */
#include "install/menu_entry.h"

#include <filesystem>

#include "platform/shell/application.h"
#include "platform/shell/desktop_entry.h"
#include "platform/shell/special_folders.h"

namespace install {

std::string MenuEntryPath() {
  return platform::XdgBaseFolder("XDG_DATA_HOME", ".local/share") + "/applications/" + platform::kApplicationId +
         ".desktop";
}

bool WriteMenuEntry(const std::string& name, const std::string& launcher) {
  platform::DesktopEntry entry;
  entry.name = name;
  entry.target = launcher;
  entry.icon = entry.startupWmClass = platform::kApplicationId;
  entry.categories = {"Game"};
  // Each action runs the same launcher copy with its own argument: "--repair" or "-uninstall".
  entry.actions = {{"Repair", "Repair", {launcher, "--repair"}}, {"Uninstall", "Uninstall", {launcher, "-uninstall"}}};
  const std::filesystem::path path = MenuEntryPath();
  std::error_code ec;
  // The error code keeps create_directories from throwing; only the write's result is returned.
  std::filesystem::create_directories(path.parent_path(), ec);
  return platform::WriteDesktopEntry(path, entry);
}

void RemoveMenuEntry() {
  std::error_code ec;
  std::filesystem::remove(MenuEntryPath(), ec);
}

}  // namespace install
