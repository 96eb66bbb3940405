/*
 * Tests ChooseInstallDisk and GetInstallPath against a mount table in the scratch folder, found
 * through QELD_MOUNTINFO. XDG_DATA_HOME is moved so the settings folder and its data.cof stay in
 * scratch too. ChooseInstallDisk labels each mount by file-system type in the debug output,
 * measures only those it takes as fixed disks and returns the one with most free space, ending in
 * a slash. GetInstallPath makes the named folder there or falls back to one under the settings
 * folder, and it stores its answer in data.cof once that folder exists.
 */
#include "install/install_location.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel/debug_output.h"
#include "tests/support/scratch_dir.h"

namespace {

using testing_support::ReadFile;
using testing_support::ScopedEnv;
using Lines = std::vector<std::string>;

// Drives are described by a mount table in the scratch folder; their mount points are scratch
// folders (real free space), /proc and /sys (always zero bytes), or paths that cannot be used.
class InstallLocationTest : public testing::Test {
 protected:
  // Writes one mountinfo-style line per mount, with ids counting up from 30, so {"/proc", "ext4"}
  // as the first entry becomes "30 1 8:0 / /proc rw - ext4 dev rw".
  void mountTable(const std::vector<std::pair<std::string, std::string>>& mounts) {
    std::string table;
    int id = 30;
    for (const auto& [mountPoint, fileSystem] : mounts)
      table += std::to_string(id++) + " 1 8:0 / " + mountPoint + " rw - " + fileSystem + " dev rw\n";
    scratch.write("mountinfo", table);
  }
  // Makes a real folder, so a mount point here reports the scratch disk's own sizes.
  std::string disk(const std::string& name) {
    std::filesystem::create_directories(scratch / name);
    return (scratch / name).string();
  }
  // Debug lines without the settings-file lines that every GetInstallPath writes first.
  Lines withoutSettingsLines(const Lines& lines) {
    Lines kept;
    // rfind from position 0 can only match at the start, so this drops exactly the lines that
    // begin with the settings path.
    for (const auto& line : lines)
      if (line.rfind(settings, 0) != 0) kept.push_back(line);
    return kept;
  }

  testing_support::ScratchDir scratch;
  // These initializers read scratch, so scratch must stay declared before them.
  ScopedEnv mounts{"QELD_MOUNTINFO", (scratch / "mountinfo").string()};
  ScopedEnv data{"XDG_DATA_HOME", (scratch / "data").string()};
  std::string settings = (scratch / "data/QELD_VANTU").string();
  // A path beneath a regular file can never be a folder, so a drive mounted here can be neither
  // measured nor written.
  std::string unusable = scratch.write("a-file", "").string() + "/beneath";
};

TEST_F(InstallLocationTest, FixedDiskWithMostFreeSpaceIsChosen) {
  std::string big = disk("big");
  mountTable({{"/proc", "ext4"},
              {big, "ext4"},
              {"/sys", "xfs"},
              {disk("removable"), "weirdfs"},
              {disk("net"), "nfs4"},
              {disk("cd"), "iso9660"},
              {disk("ram"), "tmpfs"},
              {unusable, "ext4"}});
  platform::DebugCapture capture;
  testing::internal::CaptureStdout();
  EXPECT_EQ(ChooseInstallDisk(), big + "/");
  std::string out = testing::internal::GetCapturedStdout();

  Lines lines = capture.lines();
  // Each measured drive gives its label, total and free lines, except the unusable one, which
  // gives its label and a not-ready line; the four other types give only a label: 3+3+3+2+4 = 15.
  ASSERT_EQ(lines.size(), 15u);
  Lines expectedStart = {"硬盘/proc/", "/proc/ totalspace:0.000000 MB", "/proc/ freespace:0.000000 MB",
                         "硬盘" + big + "/"};
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + 4), expectedStart);
  // The scratch disk's sizes vary, so only the start and the " MB" ending are checked.
  EXPECT_TRUE(lines[4].starts_with(big + "/ totalspace:") && lines[4].ends_with(" MB")) << lines[4];
  EXPECT_TRUE(lines[5].starts_with(big + "/ freespace:") && lines[5].ends_with(" MB")) << lines[5];
  Lines expectedEnd = {"硬盘/sys/",
                       "/sys/ totalspace:0.000000 MB",
                       "/sys/ freespace:0.000000 MB",
                       "未知设备" + scratch.path().string() + "/removable/",
                       "网络磁盘" + scratch.path().string() + "/net/",
                       "光驱" + scratch.path().string() + "/cd/",
                       "虚拟RAM磁盘" + scratch.path().string() + "/ram/",
                       "硬盘" + unusable + "/",
                       "设备未准备好"};
  EXPECT_EQ(Lines(lines.begin() + 6, lines.end()), expectedEnd);
  EXPECT_EQ(out, "\n\n\n\n");  // one line end per measured drive, failed ones included
}

// /proc and /sys both measure zero free bytes and cifs is never measured, so the tie is settled in
// favour of the later /sys.
TEST_F(InstallLocationTest, EqualFreeSpaceGoesToTheLaterDrive) {
  mountTable({{"/proc", "ext4"}, {"/sys", "ext4"}, {disk("net"), "cifs"}});
  EXPECT_EQ(ChooseInstallDisk(), "/sys/");
}

TEST_F(InstallLocationTest, NothingMeasuredGivesTheFirstRootAndTheFallbackFolder) {
  mountTable({{unusable, "iso9660"}, {disk("net"), "nfs"}});
  // Neither mount is measured as a fixed disk, yet the first mount's root is still returned.
  EXPECT_EQ(ChooseInstallDisk(), unusable + "/");

  std::filesystem::create_directories(settings);
  platform::DebugCapture capture;
  std::string fallback = settings + "/qeld_vantu/";
  // The folder under that root cannot be made, so the answer becomes the settings-folder path,
  // ending in a slash.
  EXPECT_EQ(GetInstallPath(nullptr, "qeld_vantu"), fallback);
  EXPECT_EQ(withoutSettingsLines(capture.lines()),
            (Lines{"光驱" + unusable + "/", "网络磁盘" + scratch.path().string() + "/net/",
                   "dir:" + unusable + "/qeld_vantu create fail.", "change install path:" + fallback}));
  EXPECT_EQ(ReadFile(settings + "/data.cof"), "install_path=" + fallback + "\n");
  EXPECT_FALSE(std::filesystem::exists(fallback));  // made later, by the download step
}

TEST_F(InstallLocationTest, NoDriveAtAllUsesTheFallbackFolder) {
  mountTable({{"/proc", "proc"}});
  EXPECT_EQ(ChooseInstallDisk(), "");
  platform::DebugCapture capture;
  // With an empty root, GetInstallPath tries the bare folder name, and the debug line shows that
  // attempt failing.
  EXPECT_EQ(GetInstallPath(nullptr, "qeld_vantu"), settings + "/qeld_vantu/");
  EXPECT_EQ(withoutSettingsLines(capture.lines()),
            (Lines{"dir:qeld_vantu create fail.", "change install path:" + settings + "/qeld_vantu/"}));
  EXPECT_FALSE(std::filesystem::exists("qeld_vantu"));  // nothing made relative to the working folder
}

TEST_F(InstallLocationTest, DiskFormIsStoredAndThenReturnedAsStored) {
  std::string big = disk("big");
  mountTable({{big, "btrfs"}});

  // Before the settings folder exists nothing is stored, so every call chooses again.
  EXPECT_EQ(GetInstallPath(nullptr, "qeld_vantu"), big + "/qeld_vantu");
  EXPECT_TRUE(std::filesystem::is_directory(big + "/qeld_vantu"));
  platform::DebugCapture capture;
  EXPECT_EQ(GetInstallPath(nullptr, "qeld_vantu"), big + "/qeld_vantu");
  // The capture starts after the first call, so this counts only the second call, which checks the
  // disk again because nothing was stored.
  EXPECT_EQ(capture.count("disk:" + big + "/ can write."), 1u);

  std::filesystem::create_directories(settings);
  // Now that the settings folder exists, this call stores the disk-form path, which has no
  // trailing slash.
  GetInstallPath(nullptr, "qeld_vantu");
  EXPECT_EQ(ReadFile(settings + "/data.cof"), "install_path=" + big + "/qeld_vantu\n");

  // Once stored, the value is returned as it is, even when the folder is gone; no disk is looked at.
  scratch.write("data/QELD_VANTU/data.cof", "install_path=/gone/qeld_vantu\n");
  capture.clear();
  EXPECT_EQ(GetInstallPath(nullptr, "qeld_vantu"), "/gone/qeld_vantu");
  EXPECT_EQ(withoutSettingsLines(capture.lines()), Lines{"install_path had created./gone/qeld_vantu"});
}

}  // namespace
