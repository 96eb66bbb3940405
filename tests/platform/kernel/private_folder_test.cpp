/*
 * Tests CheckFolder, TightenFolder and OpenInPrivateFolder, which judge whether a path is a folder
 * of ours that nobody else may write to, and open a file inside it only when it is. Symbolic links
 * are refused both as the folder and at the file's name, and each refusal leaves an errno saying
 * why.
 */
#include "platform/kernel/private_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::FolderCheck;
using testing_support::ReadFile;

TEST(CheckFolder, OnlyAFolderOfOursThatNobodyElseMayWriteIsPrivate) {
  testing_support::ScratchDir scratch;
  struct Case {
    const char* name;
    fs::perms mode;  // for folders
    FolderCheck check;
  } cases[] = {
      {"mine", fs::perms(0700), FolderCheck::Private},         {"readable", fs::perms(0755), FolderCheck::Private},
      {"group", fs::perms(0770), FolderCheck::OpenToOthers},   {"everyone", fs::perms(0777), FolderCheck::OpenToOthers},
      {"sticky", fs::perms(01777), FolderCheck::OpenToOthers},
  };
  // Any group or other write bit, sticky folders included, makes a folder OpenToOthers; read and
  // execute bits do not. Each path is also tried with two trailing slashes, which must not change
  // the result.
  for (const Case& c : cases) {
    fs::create_directory(scratch / c.name);
    fs::permissions(scratch / c.name, c.mode);
    EXPECT_EQ(platform::CheckFolder((scratch / c.name).string()).check, c.check) << c.name;
    EXPECT_EQ(platform::CheckFolder((scratch / c.name).string() + "//").check, c.check) << c.name << "//";
  }
  fs::create_directory_symlink(scratch / "mine", scratch / "link");
  scratch.write("file", "");
  // A link to a private folder is NotAFolder with or without trailing slashes, so a slash does not
  // make the link be followed; a plain file is NotAFolder too.
  for (const char* written : {"link", "link/", "link//", "file"})
    EXPECT_EQ(platform::CheckFolder((scratch / written).string()).check, FolderCheck::NotAFolder) << written;
  EXPECT_EQ(platform::CheckFolder((scratch / "gone").string()).check, FolderCheck::Missing);
  // An empty path is Unreadable, not Missing.
  EXPECT_EQ(platform::CheckFolder("").check, FolderCheck::Unreadable);

  platform::CheckedFolder group = platform::CheckFolder((scratch / "group").string());
  // The text gives the reason together with the mode in octal.
  EXPECT_EQ(platform::FolderCheckText(group), "writable by group or others (mode 0770)");
  // TightenFolder removes only the group and other write bits, so 0770 becomes 0750, and updates
  // the check to Private.
  platform::TightenFolder(group);
  EXPECT_EQ(group.check, FolderCheck::Private);
  EXPECT_EQ(fs::status(scratch / "group").permissions(), fs::perms(0750));
}

TEST(OpenInPrivateFolder, NeverFollowsALinkNorWritesWhereOthersMay) {
  testing_support::ScratchDir scratch;
  fs::create_directory(scratch / "mine");
  fs::permissions(scratch / "mine", fs::perms(0700));
  fs::create_directory(scratch / "open");
  fs::permissions(scratch / "open", fs::perms(0777));
  const fs::path victim = scratch.write("victim", "theirs");
  fs::create_symlink(victim, scratch / "mine/qeld.cache");
  fs::create_directory_symlink(scratch / "mine", scratch / "swapped");

  struct Case {
    const char* path;
    int error;
  } cases[] = {
      {"mine/qeld.cache", ELOOP},      // a link at the file's name
      {"open/qeld.cache", EPERM},      // a folder others may write to
      {"swapped/qeld.repair", EPERM},  // a folder that is a link
      {"gone/qeld.cache", ENOENT},
  };
  for (const Case& c : cases) {
    // errno is cleared first so each expected code comes from this call; a descriptor opened
    // anyway is closed.
    errno = 0;
    const int fd = platform::OpenInPrivateFolder((scratch / c.path).string(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_EQ(fd, -1) << c.path;
    EXPECT_EQ(errno, c.error) << c.path;
    if (fd >= 0) ::close(fd);
  }
  // The link's target was neither truncated nor written, and nothing was created in the open
  // folder.
  EXPECT_EQ(ReadFile(victim), "theirs");
  EXPECT_FALSE(fs::exists(scratch / "open/qeld.cache"));

  // A doubled slash inside the path is accepted, and a plain name in a private folder opens for
  // writing.
  const int fd = platform::OpenInPrivateFolder((scratch / "mine//qeld.repair").string(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::write(fd, "ok", 2), 2);
  ::close(fd);
  EXPECT_EQ(ReadFile(scratch / "mine/qeld.repair"), "ok");
}

}  // namespace
