// SmallDisk: a tmpfs of a given size mounted on a folder, for tests of what happens when a disk
// fills up. The mount lives in a mount namespace of the calling thread's own (threads it starts
// later share it), so nobody else sees it. As root that is all; without root the process first
// enters a user namespace of its own, which works only while it has no other thread yet — make
// the SmallDisk before anything starts a thread. Where neither is possible, mount() says why.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace testing_support {

class SmallDisk {
 public:
  SmallDisk() = default;
  ~SmallDisk() {
    if (!folder_.empty()) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  // Mounts `bytes` of tmpfs on `folder` (made if missing). False with the reason in `why`.
  bool mount(const std::filesystem::path& folder, std::size_t bytes, std::string& why) {
    std::filesystem::create_directories(folder);
    if (::geteuid() != 0 && !enterUserNamespace(why)) return false;
    if (::unshare(CLONE_NEWNS) != 0) return fail("cannot make a mount namespace", why);
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return fail("cannot make / private", why);
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, sizeOption(bytes).c_str()) != 0)
      return fail("cannot mount tmpfs", why);
    folder_ = folder;
    return true;
  }

  // Gives the disk a new size (larger, to make room again).
  bool resize(std::size_t bytes) {
    return ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT, sizeOption(bytes).c_str()) == 0;
  }

 private:
  static std::string sizeOption(std::size_t bytes) { return "size=" + std::to_string(bytes) + ",mode=0755"; }

  static bool fail(const std::string& what, std::string& why) {
    why = what + ": " + std::strerror(errno);
    return false;
  }

  static bool writeFile(const char* path, const std::string& text) {
    int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
  }

  // Becomes root of a user namespace that maps only the caller's own ids.
  static bool enterUserNamespace(std::string& why) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER) != 0)
      return fail("not root, and no user namespace (unprivileged ones are off, or a thread is running)", why);
    if (!writeFile("/proc/self/setgroups", "deny") ||
        !writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      return fail("cannot map the ids of the user namespace", why);
    return true;
  }

  std::filesystem::path folder_;
};

}  // namespace testing_support
