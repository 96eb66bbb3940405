/*
 * Tests drive listing, drive type and free space, which come from a mount table in the /proc
 * mountinfo format and from a sysfs tree. The fixture points QELD_MOUNTINFO and QELD_SYSFS at a
 * written table and a fake sysfs folder, so the results do not depend on the machine. Mount points
 * are listed as roots ending in "/", and pseudo file systems such as proc, sysfs and cgroup2 are
 * left out. Each root is classed fixed, remote, CD-ROM, RAM disk, removable or unknown. Free space
 * is checked against statvfs.
 */
#include "platform/kernel/volumes.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/last_error.h"
#include "tests/support/scratch_dir.h"

namespace {

using testing_support::ScopedEnv;

// A machine with one of each kind of drive, pseudo file systems, an escaped blank, a mount point
// mounted twice, a USB stick's partition (8:17), and mount points that wide text cannot name (a
// Latin-1 name, an escaped zero byte), which are not listed.
constexpr const char* kMountInfo =
    "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
    "23 28 0:22 / /sys rw,relatime shared:7 - sysfs sysfs rw\n"
    "28 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
    "30 28 254:1 / /home rw,relatime shared:2 master:1 - xfs /dev/vdb rw\n"
    "31 28 0:40 / /mnt/share rw - nfs4 server:/export rw\n"
    "32 28 11:0 / /media/cd\\040rom ro - iso9660 /dev/sr0 ro\n"
    "33 28 0:26 / /run rw - tmpfs tmpfs rw\n"
    "34 28 8:17 / /media/stick rw - vfat /dev/sdb1 rw\n"
    "35 28 0:50 / /srv/odd rw - weirdfs none rw\n"
    "36 28 0:32 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
    "37 28 0:60 / /home rw - tmpfs tmpfs rw\n"
    "38 28 8:33 / /media/caf\xe9 rw - ext4 /dev/sdc1 rw\n"
    "39 28 8:34 / /media/a\\000b rw - ext4 /dev/sdc2 rw\n"
    "garbage line\n";

class VolumesTest : public testing::Test {
 protected:
  // Gives device 8:17 the layout sysfs has: a link from /sys/dev/block to a partition folder
  // inside its disk's folder, with the disk's removable file set to 1.
  VolumesTest() {
    scratch.write("sys/block/sdb/removable", "1\n");
    scratch.write("sys/block/sdb/sdb1/partition", "1\n");
    std::filesystem::create_directories(scratch / "sys/dev/block");
    std::filesystem::create_directory_symlink("../../block/sdb/sdb1", scratch / "sys/dev/block/8:17");
  }

  // Members are built in declaration order, so the scratch folder exists before the two ScopedEnv
  // members write into it and point at it. The constructor body runs after both.
  testing_support::ScratchDir scratch;
  ScopedEnv mounts{"QELD_MOUNTINFO", scratch.write("mountinfo", kMountInfo).string()};
  ScopedEnv sysfs{"QELD_SYSFS", (scratch / "sys").string()};
};

TEST_F(VolumesTest, DrivesAndTheirTypesFromTheMountTable) {
  // With size 0, the call returns the length the whole list needs, counting the final terminator.
  DWORD needed = GetLogicalDriveStringsW(0, nullptr);
  std::wstring buffer(needed, L'#');
  // Passing one character too few returns the needed length again and leaves the buffer untouched.
  EXPECT_EQ(GetLogicalDriveStringsW(needed - 1, buffer.data()), needed);  // too small: nothing written
  EXPECT_EQ(buffer, std::wstring(needed, L'#'));
  // With enough room, the result counts the characters written without the list's final
  // terminator, which is needed - 1.
  EXPECT_EQ(GetLogicalDriveStringsW(needed, buffer.data()), needed - 1);

  std::vector<std::pair<std::wstring, UINT>> drives;
  // Each root ends in its own terminator, and an empty string ends the list.
  for (const wchar_t* root = buffer.c_str(); *root; root += wcslen(root) + 1)
    drives.emplace_back(root, GetDriveTypeW(root));
  EXPECT_EQ(drives, (std::vector<std::pair<std::wstring, UINT>>{
                        {L"/", DRIVE_FIXED},
                        {L"/home/", DRIVE_RAMDISK},  // the later mount covers the earlier
                        {L"/mnt/share/", DRIVE_REMOTE},
                        {L"/media/cd rom/", DRIVE_CDROM},
                        {L"/run/", DRIVE_RAMDISK},
                        {L"/media/stick/", DRIVE_REMOVABLE},
                        {L"/srv/odd/", DRIVE_UNKNOWN},
                    }));
  // The last two characters are the final root's terminator and the list's.
  EXPECT_EQ(buffer[needed - 1], L'\0');
  EXPECT_EQ(buffer[needed - 2], L'\0');

  // A root given without its trailing slash is still recognized.
  EXPECT_EQ(GetDriveTypeW(L"/media/stick"), DRIVE_REMOVABLE);
  // A mount that is left out, a folder inside a mount and a null path all give DRIVE_NO_ROOT_DIR.
  EXPECT_EQ(GetDriveTypeW(L"/proc/"), DRIVE_NO_ROOT_DIR);
  EXPECT_EQ(GetDriveTypeW(L"/home/user/"), DRIVE_NO_ROOT_DIR);
  EXPECT_EQ(GetDriveTypeW(nullptr), DRIVE_NO_ROOT_DIR);
}

TEST_F(VolumesTest, NoTableMeansNoDrives) {
  ScopedEnv missing("QELD_MOUNTINFO", (scratch / "absent").string());
  wchar_t buffer[4] = {L'#', L'#', L'#', L'#'};
  // Without a table, the list is only its final terminator: the size query gives 1, and the write
  // gives 0 and leaves an empty list.
  EXPECT_EQ(GetLogicalDriveStringsW(0, nullptr), 1u);
  EXPECT_EQ(GetLogicalDriveStringsW(4, buffer), 0u);
  EXPECT_EQ(buffer[0], L'\0');
}

TEST_F(VolumesTest, FreeSpaceOfTheFileSystem) {
  struct statvfs info {};
  ASSERT_EQ(statvfs(scratch.path().c_str(), &info), 0);
  ULARGE_INTEGER available, total, free;
  std::wstring folder = platform::FromUtf8(scratch.path().string());
  ASSERT_TRUE(GetDiskFreeSpaceExW(folder.c_str(), &available, &total, &free));
  // Total bytes must equal the block count times the fragment size that statvfs reports.
  EXPECT_EQ(total.QuadPart, static_cast<ULONGLONG>(info.f_blocks) * info.f_frsize);
  EXPECT_GT(total.QuadPart, 0u);
  EXPECT_LE(available.QuadPart, free.QuadPart);
  EXPECT_LE(free.QuadPart, total.QuadPart);
  // Each output pointer may be null.
  EXPECT_TRUE(GetDiskFreeSpaceExW(folder.c_str(), nullptr, nullptr, nullptr));

  std::wstring missing = folder + L"/not-there/";
  // A folder that does not exist fails with ERROR_PATH_NOT_FOUND.
  EXPECT_FALSE(GetDiskFreeSpaceExW(missing.c_str(), &available, &total, &free));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

}  // namespace
