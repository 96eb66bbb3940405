/*
 * Writes the executable's square icon pictures into the user's hicolor icon theme, one PNG per
 * size, and lists where they go. Both functions use the same filtered list and the same path rule,
 * so the listed paths match the written ones.
 */
#include "install/application_icons.h"

#include <filesystem>

#include "platform/kernel/atomic_file.h"
#include "platform/shell/application.h"
#include "platform/shell/special_folders.h"

namespace install {
namespace {

std::vector<platform::ApplicationIconImage> squareIcons() {
  std::vector<platform::ApplicationIconImage> icons = platform::ApplicationIcons();
  // Non-square pictures are dropped because a path names one size for both sides.
  std::erase_if(icons, [](const auto& icon) { return icon.width != icon.height; });
  return icons;
}

std::string iconPath(int size) {
  const std::string dimensions = std::to_string(size) + "x" + std::to_string(size);
  // For example, size 48 gives the data folder plus /icons/hicolor/48x48/apps/, then the
  // application id and ".png".
  return platform::XdgBaseFolder("XDG_DATA_HOME", ".local/share") + "/icons/hicolor/" + dimensions + "/apps/" +
         platform::kApplicationId + ".png";
}

}  // namespace

std::vector<std::string> ApplicationIconPaths() {
  std::vector<std::string> paths;
  for (const auto& icon : squareIcons()) paths.push_back(iconPath(icon.width));
  return paths;
}

bool InstallApplicationIcons() {
  bool all = true;
  for (const auto& icon : squareIcons()) {
    const std::string path = iconPath(icon.width);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    // && all comes last, so each size is still written after an earlier failure.
    all = platform::WriteFileAtomically(path, icon.png, 0644) == platform::AtomicWriteResult::Written && all;
  }
  return all;
}

}  // namespace install
