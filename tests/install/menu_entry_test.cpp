#include "install/menu_entry.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/desktop_file_check.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;

// The menu entry lives in the user's applications folder (made when missing), starts the launcher
// copy and offers its repair and its uninstall; removing it leaves the folder and other entries alone.
TEST(MenuEntry, WrittenWithTheRepairAndUninstallActionsAndRemoved) {
  testing_support::ScratchDir scratch;
  testing_support::ScopedEnv data("XDG_DATA_HOME", (scratch / "data").string());
  const fs::path entry = scratch / "data/applications/qeld-launcher.desktop";
  EXPECT_EQ(install::MenuEntryPath(), entry.string());

  ASSERT_TRUE(install::WriteMenuEntry("Ormavel", "/media/my disk/qeld_vantu/Ashveiled.exe"));
  const std::string text = ReadFile(entry);
  for (const char* line :
       {"Name=Ormavel", "Exec=\"/media/my disk/qeld_vantu/Ashveiled.exe\"", "Icon=qeld-launcher",
        "StartupWMClass=qeld-launcher", "Categories=Game;", "Actions=Repair;Uninstall;", "[Desktop Action Repair]",
        "Exec=\"/media/my disk/qeld_vantu/Ashveiled.exe\" \"--repair\"", "[Desktop Action Uninstall]",
        "Exec=\"/media/my disk/qeld_vantu/Ashveiled.exe\" \"-uninstall\""})
    EXPECT_NE(text.find(std::string("\n") + line + "\n"), std::string::npos) << line << "\n" << text;
  const auto check = testing_support::ValidateDesktopFile(entry);
  EXPECT_TRUE(check.valid) << check.report;

  const fs::path other = scratch.write("data/applications/other.desktop", "[Desktop Entry]\n");
  install::RemoveMenuEntry();
  install::RemoveMenuEntry();  // nothing left to remove
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_TRUE(fs::exists(other));

  testing_support::ScopedEnv unwritable("XDG_DATA_HOME", "/proc/qeld");
  EXPECT_FALSE(install::WriteMenuEntry("Ormavel", "/x/Ashveiled.exe"));
}

}  // namespace
