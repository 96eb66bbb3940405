/*
 * Checks that the launcher copies itself into the install folder recorded in its settings, logs
 * the copy, and registers an uninstall entry and a menu entry. The fixture points HOME and the XDG
 * folders at a scratch folder, and SetUp records install_path before any test calls CopyLauncher,
 * which places the copy in that folder.
 */
#include "app/lib/self_install.h"

#include <gtest/gtest.h>

#include "install/menu_entry.h"
#include "install/uninstall_registration.h"
#include "platform/kernel/debug_output.h"
#include "platform/registry/registry.h"
#include "tests/support/scratch_dir.h"

namespace {

// Returns "<no key>" or "<missing>" in place of the value, so a failed expectation shows which
// lookup failed.
std::string uninstallValue(const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, install::kUninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
  char data[1024] = {};
  DWORD size = sizeof data;
  LSTATUS status = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? std::string(data) : "<missing>";
}

class SelfInstall : public testing::Test {
 protected:
  testing_support::ScratchDir scratch;
  testing_support::ScopedEnv home{"HOME", scratch.path().string()};
  testing_support::ScopedEnv data{"XDG_DATA_HOME", (scratch / "data").string()};
  testing_support::ScopedEnv config{"XDG_CONFIG_HOME", (scratch / "config").string()};
  // The space in "my disk" tests how a path with a space is written into each entry.
  std::string installFolder = (scratch / "my disk" / "qeld_vantu").string();

  void SetUp() override {
    // The install folder was chosen on an earlier start.
    scratch.write("data/QELD_VANTU/data.cof", "install_path=" + installFolder + "\n");
    std::filesystem::create_directories(installFolder);
  }
};

TEST_F(SelfInstall, CopiesTheLauncherAndRegistersTheUninstallEntry) {
  auto module = scratch.write("Downloads/launcher", "launcher bytes");
  platform::DebugCapture capture;
  app::CopyLauncher(nullptr, module.string());
  app::RegisterUninstall(nullptr);

  const std::string copy = installFolder + "/Ashveiled.exe";
  EXPECT_EQ(testing_support::ReadFile(copy), "launcher bytes");
  EXPECT_TRUE(capture.contains("Copy Launcher, from " + module.string() + " to " + copy));
  EXPECT_EQ(uninstallValue("DisplayIcon"), copy);
  EXPECT_EQ(uninstallValue("UninstallString"), copy + " -uninstall");  // unquoted, though it holds a space
  EXPECT_EQ(uninstallValue("DisplayName"), "Ormavel");
  EXPECT_EQ(uninstallValue("DisplayVersion"), "1");
  // The menu entry runs the same command through its action.
  const std::string entry = testing_support::ReadFile(install::MenuEntryPath());
  // Unlike UninstallString, the menu entry quotes both the path and the argument.
  EXPECT_NE(entry.find("\nExec=\"" + copy + "\" \"-uninstall\"\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nName=Ormavel\n"), std::string::npos) << entry;
}

// With the installed copy as its own source, the file keeps its content and the log line is still
// written.
TEST_F(SelfInstall, CopyingTheInstalledCopyOntoItselfStillLogs) {
  const std::string copy = installFolder + "/Ashveiled.exe";
  scratch.write("my disk/qeld_vantu/Ashveiled.exe", "installed");
  platform::DebugCapture capture;
  app::CopyLauncher(nullptr, copy);
  EXPECT_EQ(testing_support::ReadFile(copy), "installed");
  EXPECT_TRUE(capture.contains("Copy Launcher, from " + copy + " to " + copy));
}

}  // namespace
