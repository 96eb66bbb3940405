/*
 * Lists mount points from the mount table as drive roots and answers drive-string, drive-type and
 * free-space queries over them. ListLogicalDrives parses each mountinfo line, drops pseudo file
 * systems, unescapes and checks the mount point, then classifies it by file system name and, for
 * disk file systems, by the block device's removable flag read from sysfs. GetLogicalDriveStringsW
 * and GetDriveTypeW re-read the whole table through it on each call, while GetDiskFreeSpaceExW
 * goes straight to statvfs.
 */
#include "platform/kernel/volumes.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>

#include "platform/codepage/codepage.h"
#include "platform/last_error.h"

namespace platform {
namespace {

// File system types dropped outright; ListLogicalDrives skips them before driveType, so none of
// them reaches DRIVE_UNKNOWN.
constexpr std::array kPseudo = {"proc",      "sysfs",       "devtmpfs",    "devpts",          "cgroup",
                                "cgroup2",   "securityfs",  "debugfs",     "tracefs",         "pstore",
                                "bpf",       "configfs",    "fusectl",     "mqueue",          "hugetlbfs",
                                "autofs",    "binfmt_misc", "efivarfs",    "rpc_pipefs",      "nsfs",
                                "selinuxfs", "rootfs",      "fuse.portal", "fuse.gvfsd-fuse", "fuse.lxcfs"};
constexpr std::array kDisk = {"ext2",     "ext3",  "ext4",     "xfs",    "btrfs",   "f2fs",   "jfs",
                              "reiserfs", "zfs",   "bcachefs", "nilfs2", "ntfs",    "ntfs3",  "fuseblk",
                              "vfat",     "exfat", "msdos",    "hfs",    "hfsplus", "overlay"};
constexpr std::array kRemote = {"nfs", "nfs4", "cifs",       "smb3",           "smbfs", "9p",
                                "afs", "ceph", "fuse.sshfs", "fuse.glusterfs", "davfs", "fuse.rclone"};
constexpr std::array kCdrom = {"iso9660", "udf"};
constexpr std::array kRamdisk = {"tmpfs", "ramfs"};

template <std::size_t N>
bool among(const std::array<const char*, N>& names, std::string_view name) {
  // Linear scan that compares each entry by content through string_view equality, not by pointer.
  return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

// Mount table fields escape blanks, line ends and backslashes as three octal digits.
std::string unescape(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // An escape needs the backslash and three octal digits after it; anything shorter, or with
    // another digit, is copied as it stands. Example: \040 gives 0*64 + 4*8 + 0 = 32, a space.
    if (field[i] == '\\' && i + 3 < field.size() &&
        std::all_of(field.begin() + i + 1, field.begin() + i + 4, [](char c) { return c >= '0' && c <= '7'; })) {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      // Skips the three digits; the loop's own increment then steps past the last one.
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

bool readFlag(const std::string& path) {
  std::ifstream in(path);
  int flag = 0;
  // True only when the file opens and its first number is exactly 1; a missing file or other text
  // gives false.
  return in >> flag && flag == 1;
}

// A partition's removable flag is its disk's: /sys/dev/block/M:m/../removable.
bool removableDevice(const std::string& device) {
  const char* sysfs = std::getenv("QELD_SYSFS");
  // device is the mountinfo major:minor field, so the path is, for example, /sys/dev/block/8:1.
  // The device's own flag is tried first, then the one in the folder above it.
  std::string base = std::string(sysfs && *sysfs ? sysfs : "/sys") + "/dev/block/" + device;
  return readFlag(base + "/removable") || readFlag(base + "/../removable");
}

UINT driveType(std::string_view fileSystem, const std::string& device) {
  // Only disk types get the removable check, and overlay is listed among them.
  if (among(kDisk, fileSystem)) return removableDevice(device) ? DRIVE_REMOVABLE : DRIVE_FIXED;
  if (among(kRemote, fileSystem)) return DRIVE_REMOTE;
  if (among(kCdrom, fileSystem)) return DRIVE_CDROM;
  if (among(kRamdisk, fileSystem)) return DRIVE_RAMDISK;
  return DRIVE_UNKNOWN;
}

DWORD errorFromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES: return ERROR_ACCESS_DENIED;
    // Any other errno, ELOOP or ENAMETOOLONG for example, reports an invalid parameter.
    default: return ERROR_INVALID_PARAMETER;
  }
}

}  // namespace

// A mountinfo line: id parent major:minor root mount-point options [optional...] - type source ...
std::vector<LogicalDrive> ListLogicalDrives() {
  const char* override = std::getenv("QELD_MOUNTINFO");
  std::ifstream in(override && *override ? override : "/proc/self/mountinfo");
  std::vector<LogicalDrive> drives;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, mountPoint, field;
    // Lines with fewer than five fields are skipped. The optional fields vary in number, so the
    // next loop reads until it meets the - separator.
    if (!(fields >> id >> parent >> device >> root >> mountPoint)) continue;
    while (fields >> field && field != "-") {
    }
    std::string fileSystem;
    // A line with no separator, no type after it, or a pseudo type is dropped.
    if (field != "-" || !(fields >> fileSystem) || among(kPseudo, fileSystem)) continue;
    LogicalDrive drive{unescape(mountPoint), driveType(fileSystem, device)};
    if (drive.root.empty() || drive.root[0] != '/') continue;
    // Drives are named by wide text: a mount point holding a zero byte (only an escape writes
    // one) or bytes that are not UTF-8 would be listed under a name that leads nowhere.
    if (drive.root.find('\0') != std::string::npos || ToUtf8(FromUtf8(drive.root)) != drive.root) continue;
    // Ending every root in / lets GetDriveTypeW match /home and /home/ alike.
    if (drive.root.back() != '/') drive.root += '/';
    auto same = std::find_if(drives.begin(), drives.end(), [&](const LogicalDrive& d) { return d.root == drive.root; });
    // The duplicate keeps the first one's place in the list but takes the later type.
    if (same != drives.end())
      *same = drive;  // the later mount covers the earlier one
    else
      drives.push_back(drive);
  }
  return drives;
}

}  // namespace platform

DWORD GetLogicalDriveStringsW(DWORD bufferLength, LPWSTR buffer) {
  std::wstring list;
  for (const auto& drive : platform::ListLogicalDrives()) {
    list += platform::FromUtf8(drive.root);
    list += L'\0';
  }
  std::size_t needed = list.size() + 1;
  // Example: roots / and /home/ make the list /,0,/home/,0, which is 9 wide characters, so 10 are
  // needed. A buffer of 10 receives the list and its final zero, and the call answers 9.
  if (!buffer || bufferLength < needed) return static_cast<DWORD>(needed);
  std::memcpy(buffer, list.c_str(), needed * sizeof(wchar_t));
  return static_cast<DWORD>(list.size());
}

UINT GetDriveTypeW(LPCWSTR root) {
  if (!root) return DRIVE_NO_ROOT_DIR;
  std::string wanted = platform::ToUtf8(root);
  // An empty root becomes /, the root file system.
  if (wanted.empty() || wanted.back() != '/') wanted += '/';
  for (const auto& drive : platform::ListLogicalDrives())
    if (drive.root == wanted) return drive.type;
  return DRIVE_NO_ROOT_DIR;
}

BOOL GetDiskFreeSpaceExW(LPCWSTR folder, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                         PULARGE_INTEGER totalFree) {
  struct statvfs info {};
  if (!folder || ::statvfs(platform::ToUtf8(folder).c_str(), &info) != 0) {
    // A null folder reports an invalid parameter; a failed statvfs maps its errno.
    SetLastError(folder ? platform::errorFromErrno(errno) : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Block counts are in f_frsize units, with f_bsize used when that is zero. Example: 1000
  // available blocks of 4096 bytes answer 4096000.
  ULONGLONG unit = info.f_frsize ? info.f_frsize : info.f_bsize;
  if (freeToCaller) freeToCaller->QuadPart = static_cast<ULONGLONG>(info.f_bavail) * unit;
  if (total) total->QuadPart = static_cast<ULONGLONG>(info.f_blocks) * unit;
  if (totalFree) totalFree->QuadPart = static_cast<ULONGLONG>(info.f_bfree) * unit;
  return TRUE;
}
