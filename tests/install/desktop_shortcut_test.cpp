#include "install/desktop_shortcut.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/scratch_dir.h"

namespace {

using testing_support::ReadFile;
using testing_support::ScopedEnv;

// The desktop folder comes from the user's XDG settings; the shortcut goes there under its fixed
// name, replaces an older one and leaves other entries alone.
TEST(DesktopShortcut, WrittenIntoTheUsersDesktopFolderAndReplaced) {
  testing_support::ScratchDir scratch;
  ScopedEnv home("HOME", (scratch / "home").string());
  ScopedEnv config("XDG_CONFIG_HOME", (scratch / "config").string());
  scratch.write("config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
  std::filesystem::create_directories(scratch / "home/Bureau");
  const auto other = scratch.write("home/Bureau/Other.desktop", "[Desktop Entry]\n");

  EXPECT_EQ(install::GetDesktopFolder(), (scratch / "home/Bureau").string());
  const std::filesystem::path shortcut = scratch / "home/Bureau/Ormavel.desktop";
  EXPECT_EQ(install::DesktopShortcutPath(), shortcut.string());

  install::CreateDesktopShortcut("/opt/old/Ashveiled.exe");
  install::CreateDesktopShortcut("/opt/qeld vantu/Ashveiled.exe");
  ASSERT_TRUE(std::filesystem::is_regular_file(shortcut));
  const std::string entry = ReadFile(shortcut);
  EXPECT_NE(entry.find("Name=Ormavel"), std::string::npos) << entry;
  EXPECT_NE(entry.find("Exec=\"/opt/qeld vantu/Ashveiled.exe\""), std::string::npos) << entry;
  EXPECT_EQ(entry.find("/opt/old/"), std::string::npos) << entry;
  EXPECT_EQ(ReadFile(other), "[Desktop Entry]\n");
}

}  // namespace
