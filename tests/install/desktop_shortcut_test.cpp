#include "install/desktop_shortcut.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "install/application_icons.h"
#include "tests/support/desktop_file_check.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::ScopedEnv;

// The desktop folder comes from the user's XDG settings; the shortcut goes there under its fixed
// name, replaces an older one and leaves other entries alone. It shows the application icon, which
// goes into the user's icon theme in every size the executable carries.
TEST(DesktopShortcut, WrittenIntoTheUsersDesktopFolderWithItsIconAndReplaced) {
  testing_support::ScratchDir scratch;
  ScopedEnv home("HOME", (scratch / "home").string());
  ScopedEnv config("XDG_CONFIG_HOME", (scratch / "config").string());
  ScopedEnv data("XDG_DATA_HOME", (scratch / "data").string());
  scratch.write("config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
  fs::create_directories(scratch / "home/Bureau");
  const auto other = scratch.write("home/Bureau/Other.desktop", "[Desktop Entry]\n");

  EXPECT_EQ(install::GetDesktopFolder(), (scratch / "home/Bureau").string());
  const fs::path shortcut = scratch / "home/Bureau/Ormavel.desktop";
  EXPECT_EQ(install::DesktopShortcutPath(), shortcut.string());

  install::CreateDesktopShortcut("/opt/old/Ashveiled.exe");
  install::CreateDesktopShortcut("/opt/qeld vantu/Ashveiled.exe");
  ASSERT_TRUE(fs::is_regular_file(shortcut));
  const std::string entry = ReadFile(shortcut);
  EXPECT_NE(entry.find("\nName=Ormavel\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nExec=\"/opt/qeld vantu/Ashveiled.exe\"\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nIcon=qeld-launcher\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nStartupWMClass=qeld-launcher\n"), std::string::npos) << entry;
  EXPECT_EQ(entry.find("/opt/old/"), std::string::npos) << entry;
  EXPECT_EQ(ReadFile(other), "[Desktop Entry]\n");
  const auto check = testing_support::ValidateDesktopFile(shortcut);
  EXPECT_TRUE(check.valid) << check.report;

  // The icon named by "Icon=", where the icon theme looks for it, in each size.
  std::vector<std::string> expected;
  for (int size : {32, 48, 64, 72, 96, 128, 192, 256}) {
    const std::string dimensions = std::to_string(size) + "x" + std::to_string(size);
    const fs::path icon = scratch / "data/icons/hicolor" / dimensions / "apps/qeld-launcher.png";
    expected.push_back(icon.string());
    EXPECT_EQ(ReadFile(icon),
              ReadFile(std::string(QELD_SOURCE_DIR) + "/resources/icon/qeld-launcher-" + std::to_string(size) + ".png"))
        << icon;
  }
  EXPECT_EQ(install::ApplicationIconPaths(), expected);
}

}  // namespace
