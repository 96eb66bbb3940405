#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "install/uninstall_registration.h"
#include "install/uninstall_script.h"
#include "platform/registry/registry.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(UninstallScript, RemovesTheFolderTheShortcutTheIconsAndItself) {
  testing_support::ScratchDir scratch;
  // A path with a space and a quote must reach the shell unchanged.
  fs::path folder = scratch / "drive o'neil" / "qeld_vantu";
  scratch.write("drive o'neil/qeld_vantu/qeld/Game.exe", "game");
  scratch.write("drive o'neil/qeld_vantu/Ashveiled.exe", "launcher");
  fs::path shortcut = scratch.write("Desktop/Ormavel.desktop", "[Desktop Entry]\n");
  fs::path other = scratch.write("Desktop/Other.desktop", "[Desktop Entry]\n");
  fs::path icon = scratch.write("icons/hicolor/32x32/apps/qeld-launcher.png", "png");
  fs::path otherIcon = scratch.write("icons/hicolor/32x32/apps/other.png", "png");
  fs::path script = scratch / "settings" / install::kUninstallScriptName;
  scratch.write("settings/uninstall.sh", install::UninstallScript(folder.string(), {shortcut.string(), "", icon.string()},
                                                                  script.string(), true));

  ASSERT_EQ(std::system(("/bin/sh '" + script.string() + "'").c_str()), 0);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::exists(folder.parent_path()));
  EXPECT_FALSE(fs::exists(shortcut));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_FALSE(fs::exists(icon));
  EXPECT_TRUE(fs::exists(otherIcon));
  EXPECT_FALSE(fs::exists(script));
}

TEST(UninstallScript, OnlyAnInstallFolderMayBeRemoved) {
  struct Case {
    const char* folder;
    bool removable;
  } cases[] = {
      {"/media/disk/qeld_vantu", true},     {"/media/disk/qeld_vantu/", true},
      {"/home/p/.local/share/QELD_VANTU/qeld_vantu", true},
      {"/", false},                         {"/home/p", false},
      {"/home/p/", false},                  {"/media/disk", false},
      {"qeld_vantu", false},                {"/media/disk/qeld_vantu/..", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(install::IsRemovableInstallFolder(c.folder, "/home/p"), c.removable) << c.folder;

  std::string kept = install::UninstallScript("/home/p", {"/home/p/Desktop/Ormavel.desktop"}, "/s/uninstall.sh", false);
  EXPECT_EQ(kept.find("rm -rf"), std::string::npos);
  EXPECT_NE(kept.find("rm -f -- '/home/p/Desktop/Ormavel.desktop'"), std::string::npos);
}

TEST(UninstallRegistration, ValuesAreWrittenAndRemovedKeyStays) {
  testing_support::ScratchDir scratch;
  testing_support::ScopedEnv config("XDG_CONFIG_HOME", scratch.path().string());
  EXPECT_TRUE(install::SetUninstallValue("DisplayIcon", "/d/qeld_vantu/Ashveiled.exe"));
  EXPECT_TRUE(install::SetUninstallValue("DisplayVersion", "1"));

  testing::internal::CaptureStdout();
  install::RemoveUninstallValues();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "sucess\nsucess\n");  // only the two present values

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, install::kUninstallKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(key, "DisplayIcon", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

}  // namespace
