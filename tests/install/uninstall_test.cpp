/*
 * Tests the uninstall pieces. RemovableInstallFolder and IsRemovableInstallFolder decide whether a
 * stored install path may be removed, and UninstallScript turns that folder, a list of files and
 * the script's own path into a /bin/sh script. The registration functions write and remove values
 * under kUninstallKey. Each script is written at the path it is given, run with std::system, and
 * judged by what is left on disk.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "install/uninstall_registration.h"
#include "install/uninstall_script.h"
#include "platform/registry/registry.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/small_disk.h"

namespace {

namespace fs = std::filesystem;
using install::kUninstallTries;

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
  // The script is written at this same path, so it removes the very file the shell is reading.
  fs::path script = scratch / "settings" / install::kUninstallScriptName;
  // The empty entry in the file list is passed through, and the script still ends with status 0.
  scratch.write(
      "settings/uninstall.sh",
      install::UninstallScript(folder.string(), {shortcut.string(), "", icon.string()}, script.string(), true));

  ASSERT_EQ(std::system(("/bin/sh '" + script.string() + "'").c_str()), 0);
  EXPECT_FALSE(fs::exists(folder));
  // The install folder goes, but the folder holding it stays.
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
      {"/media/disk/qeld_vantu", true},
      {"/media/disk/qeld_vantu/", true},
      {"/home/p/.local/share/QELD_VANTU/qeld_vantu", true},
      {"/", false},
      {"/home/p", false},
      {"/home/p/", false},
      {"/media/disk", false},
      {"qeld_vantu", false},
      {"/media/disk/qeld_vantu/..", false},
      {"", false},
  };
  // Every case is judged against "/home/p". That folder itself, with or without a slash, is
  // refused, and so are /, a disk root, a relative name, a path ending in ".." and empty text. An
  // install folder with a trailing slash is accepted.
  for (const auto& c : cases)
    EXPECT_EQ(install::IsRemovableInstallFolder(c.folder, "/home/p"), c.removable) << c.folder;

  // With the last argument false, no recursive removal is written, yet the shortcut is still
  // removed with rm -f -- and its path in single quotes.
  std::string kept = install::UninstallScript("/home/p", {"/home/p/Desktop/Ormavel.desktop"}, "/s/uninstall.sh", false);
  EXPECT_EQ(kept.find("rm -rf"), std::string::npos);
  EXPECT_NE(kept.find("rm -f -- '/home/p/Desktop/Ormavel.desktop'"), std::string::npos);
}

// Runs the script that an uninstall writes for the stored folder, as the launcher does.
int RunUninstallFor(const testing_support::ScratchDir& scratch, const std::string& stored,
                    int tries = kUninstallTries) {
  // An empty result means the folder was refused, and the script is then built with folder removal
  // turned off.
  const std::string folder = install::RemovableInstallFolder(stored, "/home/p");
  const fs::path script = scratch / "settings" / install::kUninstallScriptName;
  scratch.write("settings/uninstall.sh", install::UninstallScript(folder, {}, script.string(), !folder.empty(), tries));
  return std::system(("/bin/sh '" + script.string() + "'").c_str());
}

// A stored value with doubled or trailing separators, or one whose way passes a link, must never
// have the script empty what the link points to.
TEST(UninstallScript, NeverRemovesWhatALinkPointsTo) {
  struct Case {
    const char* what;
    const char* stored;        // relative to the scratch folder
    const char* linkedFolder;  // a link made at this path ...
    const char* linkTarget;    // ... to this folder, which must stay whole
  } cases[] = {
      {"the install folder is a link, written with two separators", "disk/qeld_vantu//", "disk/qeld_vantu", "victim"},
      {"the install folder is a link, written plainly", "disk/qeld_vantu", "disk/qeld_vantu", "victim"},
      {"a link on the way to the install folder", "linked/qeld_vantu", "linked", "victim"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::ScratchDir scratch;
    // Files at the link target's top and inside its qeld_vantu must both survive, whichever
    // spelling the stored path uses.
    scratch.write(std::string(c.linkTarget) + "/qeld_vantu/keep.txt", "keep");
    scratch.write(std::string(c.linkTarget) + "/keep.txt", "keep");
    // The link's parent folder is made first, since a link cannot be created in a missing folder.
    fs::create_directories((scratch / c.linkedFolder).parent_path());
    fs::create_directory_symlink(scratch / c.linkTarget, scratch / c.linkedFolder);

    // Every case is refused, and the script run for it still ends with status 0.
    EXPECT_EQ(install::RemovableInstallFolder((scratch / c.stored).string(), "/home/p"), "");
    EXPECT_EQ(RunUninstallFor(scratch, (scratch / c.stored).string()), 0);
    EXPECT_EQ(testing_support::ReadFile(scratch / c.linkTarget / "keep.txt"), "keep");
    EXPECT_EQ(testing_support::ReadFile(scratch / c.linkTarget / "qeld_vantu/keep.txt"), "keep");
  }
}

// A real folder written with doubled or trailing separators is the folder itself, and goes.
TEST(UninstallScript, ARealFolderWrittenLooselyIsRemovedAsItIs) {
  for (const char* written : {"disk//qeld_vantu//", "disk/./qeld_vantu/", "disk/qeld_vantu"}) {
    SCOPED_TRACE(written);
    testing_support::ScratchDir scratch;
    scratch.write("disk/qeld_vantu/qeld/Game.exe", "game");
    fs::permissions(scratch / "disk/qeld_vantu", fs::perms(0700));
    scratch.write("disk/other.txt", "other");
    // Each loose spelling resolves to the same folder, which is returned in plain form without
    // extra separators.
    EXPECT_EQ(install::RemovableInstallFolder((scratch / written).string(), "/home/p"),
              (scratch / "disk/qeld_vantu").string());
    EXPECT_EQ(RunUninstallFor(scratch, (scratch / written).string()), 0);
    EXPECT_FALSE(fs::exists(scratch / "disk/qeld_vantu"));
    EXPECT_EQ(testing_support::ReadFile(scratch / "disk/other.txt"), "other");
  }
}

// Paths with characters the shell treats specially reach the commands unchanged.
TEST(UninstallScript, QuotesAnyCharacterOfAPath) {
  testing_support::ScratchDir scratch;
  // The name holds a single quote, a double quote, command substitution in both forms, a variable
  // and a newline.
  const std::string odd = "a'b \"$(touch pwned)`touch pwned2`$HOME\nnext";
  scratch.write(odd + "/qeld_vantu/Game.exe", "game");
  fs::permissions(scratch / odd / "qeld_vantu", fs::perms(0700));
  const fs::path shortcut = scratch.write(odd + "/Ormavel.desktop", "x");
  const fs::path script = scratch / odd / install::kUninstallScriptName;
  scratch.write(odd + "/uninstall.sh", install::UninstallScript((scratch / odd / "qeld_vantu").string(),
                                                                {shortcut.string()}, script.string(), true));
  // The test's own command takes the odd path from the environment, so only the script quotes it.
  testing_support::ScopedEnv scriptPath("UNINSTALL_SCRIPT", script.string());
  // The shell starts in the scratch folder, so any command run from the path would leave pwned or
  // pwned2 there, which the last checks look for.
  const int status = std::system(("cd '" + scratch.path().string() + "' && /bin/sh \"$UNINSTALL_SCRIPT\"").c_str());
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(fs::exists(scratch / odd / "qeld_vantu"));
  EXPECT_FALSE(fs::exists(shortcut));
  EXPECT_FALSE(fs::exists(script));
  EXPECT_FALSE(fs::exists(scratch / "pwned"));
  EXPECT_FALSE(fs::exists(scratch / "pwned2"));
}

// A folder that cannot be removed (here a disk is mounted inside it) ends the script after the
// tries it was given, with status 1; the shortcut and the script stay for another go.
TEST(UninstallScript, GivesUpAfterItsTries) {
  testing_support::ScratchDir scratch;
  fs::create_directories(scratch / "disk/qeld_vantu");
  fs::permissions(scratch / "disk/qeld_vantu", fs::perms(0700));
  testing_support::SmallDisk busy;
  std::string why;
  // If the small disk cannot be mounted, the test is skipped with the reason given.
  if (!busy.mount(scratch / "disk/qeld_vantu/busy", 1 << 20, why)) GTEST_SKIP() << why;
  const fs::path shortcut = scratch.write("Desktop/Ormavel.desktop", "x");
  const fs::path script = scratch / "settings" / install::kUninstallScriptName;
  const std::string folder = install::RemovableInstallFolder((scratch / "disk/qeld_vantu").string(), "/home/p");
  ASSERT_FALSE(folder.empty());
  scratch.write("settings/uninstall.sh",
                install::UninstallScript(folder, {shortcut.string()}, script.string(), true, 2));

  // stderr is dropped to hide the errors from the failed removals.
  const int status = std::system(("/bin/sh '" + script.string() + "' 2>/dev/null").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_TRUE(fs::exists(scratch / "disk/qeld_vantu"));
  EXPECT_TRUE(fs::exists(shortcut));
  EXPECT_TRUE(fs::exists(script));
}

TEST(UninstallRegistration, ValuesAreWrittenAndRemovedKeyStays) {
  testing_support::ScratchDir scratch;
  // XDG_CONFIG_HOME points the registry calls below at the scratch folder.
  testing_support::ScopedEnv config("XDG_CONFIG_HOME", scratch.path().string());
  EXPECT_TRUE(install::SetUninstallValue("DisplayIcon", "/d/qeld_vantu/Ashveiled.exe"));
  EXPECT_TRUE(install::SetUninstallValue("DisplayVersion", "1"));

  testing::internal::CaptureStdout();
  install::RemoveUninstallValues();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "sucess\nsucess\n");  // only the two present values

  // The key itself can still be opened after its values are removed.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, install::kUninstallKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD size = 0;
  // A null data buffer asks only whether the value exists, and not-found shows that DisplayIcon
  // was removed.
  EXPECT_EQ(RegQueryValueExA(key, "DisplayIcon", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

}  // namespace
