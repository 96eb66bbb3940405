// The install folder on a disk that every user may write to: a tmpfs mounted 0777 in a mount
// namespace of the test's own, described to the launcher as an ordinary fixed disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "install/install_location.h"
#include "platform/kernel/debug_output.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/small_disk.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::ScopedEnv;

constexpr uid_t kOtherUser = 65534;
// Taken before any disk is mounted: without root, that enters a user namespace (for the rest of the
// process) where we are "root" but cannot give anything to another user.
const bool root = ::geteuid() == 0;

class SharedDiskTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!disk.mount(shared, 8 << 20, why)) GTEST_SKIP() << why;
    fs::permissions(shared, fs::perms::all);  // 0777, no sticky bit
    scratch.write("mountinfo", "30 1 8:0 / " + shared.string() + " rw - ext4 dev rw\n");
    fs::create_directories(settings);
  }
  std::string folder() const { return (shared / "qeld_vantu").string(); }
  std::string fallback() const { return settings + "/qeld_vantu/"; }
  struct stat info(const fs::path& path) const {
    struct stat result {};
    ::lstat(path.c_str(), &result);
    return result;
  }

  testing_support::ScratchDir scratch;
  fs::path shared = scratch / "shared";
  testing_support::SmallDisk disk;
  ScopedEnv mounts{"QELD_MOUNTINFO", (scratch / "mountinfo").string()};
  ScopedEnv data{"XDG_DATA_HOME", (scratch / "data").string()};
  std::string settings = (scratch / "data/QELD_VANTU").string();
};

TEST_F(SharedDiskTest, HonestFirstStartMakesAPrivateFolderAndUsesIt) {
  platform::DebugCapture capture;
  EXPECT_EQ(GetInstallPath(nullptr, "qeld_vantu"), folder());
  EXPECT_EQ(capture.count("disk:" + shared.string() + "/ can write."), 1u);
  const struct stat made = info(folder());
  EXPECT_TRUE(S_ISDIR(made.st_mode));
  EXPECT_EQ(made.st_uid, ::geteuid());
  EXPECT_EQ(made.st_mode & 0777, 0700u);
  EXPECT_EQ(ReadFile(settings + "/data.cof"), "install_path=" + folder() + "\n");
}

// What another user (or a careless one) left at the folder's name before the first start.
TEST_F(SharedDiskTest, AFolderThatIsNotPrivateIsNeitherUsedNorChanged) {
  struct Case {
    const char* what;
    bool needsRoot;
    void (*plant)(const fs::path& folder, const fs::path& elsewhere);
    const char* why;
  } cases[] = {
      {"another user's folder", true,
       [](const fs::path& folder, const fs::path&) {
         fs::create_directory(folder);
         fs::permissions(folder, fs::perms(0755));
         ASSERT_EQ(::chown(folder.c_str(), kOtherUser, kOtherUser), 0);
       },
       "owned by uid 65534"},
      {"a folder every user may write to", false,
       [](const fs::path& folder, const fs::path&) {
         fs::create_directory(folder);
         fs::permissions(folder, fs::perms(0777));
       },
       "writable by group or others (mode 0777)"},
      {"a group-writable folder", false,
       [](const fs::path& folder, const fs::path&) {
         fs::create_directory(folder);
         fs::permissions(folder, fs::perms(0770));
       },
       "writable by group or others (mode 0770)"},
      {"a link to another folder", false,
       [](const fs::path& folder, const fs::path& elsewhere) { fs::create_directory_symlink(elsewhere, folder); },
       "a link or not a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && !root) continue;
    fs::remove_all(folder());
    fs::remove_all(settings + "/data.cof");
    const fs::path elsewhere = scratch / "elsewhere";
    fs::create_directories(elsewhere);
    c.plant(folder(), elsewhere);
    const struct stat before = info(folder());

    platform::DebugCapture capture;
    EXPECT_EQ(GetInstallPath(nullptr, "qeld_vantu"), fallback());
    EXPECT_EQ(capture.count("dir:" + folder() + " refused: " + c.why), 1u);
    EXPECT_EQ(capture.count("change install path:" + fallback()), 1u);
    EXPECT_EQ(capture.count("disk:" + shared.string() + "/ can write."), 0u);
    EXPECT_EQ(ReadFile(settings + "/data.cof"), "install_path=" + fallback() + "\n");
    const struct stat after = info(folder());
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_TRUE(fs::is_empty(elsewhere));
  }
}

TEST_F(SharedDiskTest, AStoredFolderIsCheckedAtEveryStart) {
  // Ours, but opened to others since: the game stays, the write bits go.
  fs::create_directory(folder());
  scratch.write("shared/qeld_vantu/qeld/Game.exe", "game");
  fs::permissions(folder(), fs::perms(0777));
  scratch.write("data/QELD_VANTU/data.cof", "install_path=" + folder() + "\n");
  platform::DebugCapture capture;
  EXPECT_EQ(GetInstallPath(nullptr, "qeld_vantu"), folder());
  EXPECT_EQ(capture.count("install_path tightened:" + folder()), 1u);
  EXPECT_EQ(info(folder()).st_mode & 0777, 0755u);
  EXPECT_EQ(ReadFile(folder() + "/qeld/Game.exe"), "game");

  // Swapped for a link: left alone, and another folder is chosen and stored in its place.
  fs::rename(folder(), shared / "moved");
  fs::create_directory_symlink(shared / "moved", folder());
  capture.clear();
  EXPECT_EQ(GetInstallPath(nullptr, "qeld_vantu"), fallback());
  EXPECT_EQ(capture.count("install_path refused:" + folder() + " a link or not a folder"), 1u);
  EXPECT_EQ(ReadFile(settings + "/data.cof"), "install_path=" + fallback() + "\n");
  EXPECT_TRUE(fs::is_symlink(folder()));
  EXPECT_EQ(ReadFile(shared / "moved/qeld/Game.exe"), "game");
}

TEST_F(SharedDiskTest, AStoredFolderTakenOverByAnotherUserIsNotUsed) {
  if (!root) GTEST_SKIP() << "only root can give a folder to another user";
  fs::create_directory(folder());
  fs::permissions(folder(), fs::perms(0775));
  ASSERT_EQ(::chown(folder().c_str(), kOtherUser, kOtherUser), 0);
  scratch.write("data/QELD_VANTU/data.cof", "install_path=" + folder() + "\n");
  platform::DebugCapture capture;
  EXPECT_EQ(GetInstallPath(nullptr, "qeld_vantu"), fallback());
  EXPECT_EQ(capture.count("install_path refused:" + folder() + " owned by uid 65534"), 1u);
  EXPECT_EQ(info(folder()).st_uid, kOtherUser);
  EXPECT_EQ(info(folder()).st_mode & 0777, 0775u);  // not ours to tighten
}

}  // namespace
