// Logical drives, their types and free space, from the mount table.
//
// A "drive root" is a mount point ending in "/" ("/", "/home/", "/media/usb/"), listed in mount
// table order; a mount point mounted again lists once, at its first place. The type comes from the
// file system and its device:
//   ext4, xfs, btrfs, overlay and other disk file systems  DRIVE_FIXED, or DRIVE_REMOVABLE when
//                                                          the block device is removable
//   nfs, cifs, sshfs ...                                   DRIVE_REMOTE
//   iso9660, udf                                           DRIVE_CDROM
//   tmpfs, ramfs                                           DRIVE_RAMDISK
//   other file systems                                     DRIVE_UNKNOWN
// Pseudo file systems (proc, sysfs, cgroup, devpts ...) are not listed, nor mount points that wide
// text cannot name (bytes that are not UTF-8, a zero byte).
//
// Test seams: the environment variable QELD_MOUNTINFO names a file in /proc/self/mountinfo's format
// read instead of the real table; QELD_SYSFS names the folder used in place of /sys for the
// removable flags. Thread-safe; the table is read afresh on every call.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

inline constexpr UINT DRIVE_UNKNOWN = 0;
inline constexpr UINT DRIVE_NO_ROOT_DIR = 1;
inline constexpr UINT DRIVE_REMOVABLE = 2;
inline constexpr UINT DRIVE_FIXED = 3;
inline constexpr UINT DRIVE_REMOTE = 4;
inline constexpr UINT DRIVE_CDROM = 5;
inline constexpr UINT DRIVE_RAMDISK = 6;

struct ULARGE_INTEGER {
  ULONGLONG QuadPart = 0;
};
using PULARGE_INTEGER = ULARGE_INTEGER*;

// Writes the drive roots, each ending in a zero, and a final zero. Returns the length written
// without the final zero, or, when the buffer is missing or too small, the size needed with it.
DWORD GetLogicalDriveStringsW(DWORD bufferLength, LPWSTR buffer);

// The type of a listed drive root (with or without its final "/"); DRIVE_NO_ROOT_DIR for anything
// else.
UINT GetDriveTypeW(LPCWSTR root);

// Sizes in bytes of the file system holding the folder (statvfs): free space available to this
// user, total size, total free space. Each output may be null.
BOOL GetDiskFreeSpaceExW(LPCWSTR folder, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                         PULARGE_INTEGER totalFree);

namespace platform {

struct LogicalDrive {
  std::string root;  // UTF-8, ends with "/"
  UINT type = DRIVE_UNKNOWN;
};

std::vector<LogicalDrive> ListLogicalDrives();

}  // namespace platform
