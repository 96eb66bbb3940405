/*
 * Resolves special folders under a fixture that points HOME at a scratch subdirectory and clears
 * XDG_DATA_HOME and XDG_CONFIG_HOME, so each test starts from the defaults. Local app data follows
 * an absolute XDG_DATA_HOME. The desktop comes from a user-dirs.dirs file or falls back to
 * HOME/Desktop. SHGetSpecialFolderLocation and SHGetPathFromIDListA reject an unknown CSIDL or a
 * path too long for MAX_PATH.
 */
#include "platform/shell/special_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/codepage/codepage.h"
#include "tests/support/scratch_dir.h"

namespace {

using testing_support::ScopedEnv;

class SpecialFoldersTest : public testing::Test {
 protected:
  // Converts the wide path to UTF-8 so it compares directly with the std::string paths built from
  // the scratch directory.
  std::string folder(int csidl) { return platform::ToUtf8(platform::SpecialFolderPath(csidl)); }

  testing_support::ScratchDir scratch;
  // Declared after scratch because members are built in declaration order, and homeEnv below reads
  // this value.
  std::string home = (scratch / "home").string();
  ScopedEnv homeEnv{"HOME", home};
  ScopedEnv dataEnv{"XDG_DATA_HOME", std::nullopt};
  ScopedEnv configEnv{"XDG_CONFIG_HOME", std::nullopt};
};

TEST_F(SpecialFoldersTest, LocalAppDataFollowsXdgDataHome) {
  EXPECT_EQ(folder(CSIDL_LOCAL_APPDATA), home + "/.local/share");
  {
    ScopedEnv data("XDG_DATA_HOME", (scratch / "data/").string());
    // The trailing slash given in the variable is dropped from the result.
    EXPECT_EQ(folder(CSIDL_LOCAL_APPDATA), (scratch / "data").string());
  }
  {
    ScopedEnv relative("XDG_DATA_HOME", "relative/data");  // not absolute: ignored
    EXPECT_EQ(folder(CSIDL_LOCAL_APPDATA), home + "/.local/share");
  }
  EXPECT_FALSE(std::filesystem::exists(home));  // reported, never created
  // An unknown CSIDL yields an empty path rather than a failure.
  EXPECT_EQ(folder(0x7777), "");
}

TEST_F(SpecialFoldersTest, DesktopFromUserDirs) {
  struct Case {
    std::optional<std::string> userDirs;
    std::string expected;
  } cases[] = {
      {std::nullopt, home + "/Desktop"},
      {"# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\n",
       home + "/Bureau"},
      {"  XDG_DESKTOP_DIR=\"/srv/desk top/\"\n", "/srv/desk top"},
      {"XDG_DESKTOP_DIR=\"$HOME\"\n", home},
      {"XDG_DESKTOP_DIR=\"桌面\"\n", home + "/Desktop"},         // neither absolute nor $HOME-relative
      {"XDG_DESKTOP_DIR=\"$HOMEWORK/x\"\n", home + "/Desktop"},  // not the $HOME variable
      {"#XDG_DESKTOP_DIR=\"/commented\"\n", home + "/Desktop"},
  };
  for (const auto& c : cases) {
    // Removed each round so a file from the previous case cannot leak into a case that has none.
    std::filesystem::remove_all(scratch / "config");
    if (c.userDirs) scratch.write("config/user-dirs.dirs", *c.userDirs);
    ScopedEnv config("XDG_CONFIG_HOME", (scratch / "config").string());
    // The streamed text names the file contents of a failing case.
    EXPECT_EQ(folder(CSIDL_DESKTOP), c.expected) << c.userDirs.value_or("<none>");
  }
  // With XDG_CONFIG_HOME unset again, the file under HOME/.config is read, and a non-ASCII
  // directory name passes through unchanged.
  scratch.write("home/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Työpöytä\"\n");
  EXPECT_EQ(folder(CSIDL_DESKTOP), home + "/Työpöytä");
}

TEST_F(SpecialFoldersTest, ItemListGivesThePath) {
  LPITEMIDLIST items = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &items), S_OK);
  // Starts non-empty so the check shows the call writes the path over it.
  char path[MAX_PATH] = "x";
  EXPECT_TRUE(SHGetPathFromIDListA(items, path));
  EXPECT_EQ(std::string(path), home + "/Desktop");
  std::free(items);

  EXPECT_EQ(SHGetSpecialFolderLocation(nullptr, 0x7777, &items), E_INVALIDARG);
  EXPECT_EQ(items, nullptr);

  // A path that does not fit MAX_PATH is refused rather than cut.
  ScopedEnv longHome("HOME", "/" + std::string(300, 'h'));
  // The home is 301 characters, so HOME/Desktop is 309, beyond MAX_PATH; the location itself is
  // still returned.
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &items), S_OK);
  EXPECT_FALSE(SHGetPathFromIDListA(items, path));
  // On refusal the buffer is left empty, not holding a truncated path.
  EXPECT_EQ(std::string(path), "");
  std::free(items);
}

}  // namespace
