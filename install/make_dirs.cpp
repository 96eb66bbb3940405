/*
 * Walks the path once, and at each separator makes the prefix that ends there, unless stat already
 * finds an entry at it.
 */
#include "install/make_dirs.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/kernel/path_separator.h"
#include "platform/types.h"

namespace {

bool isFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

int MakeDirs(const std::string& path) {
  // This check runs before anything is made, so an over-long path changes nothing on disk.
  if (path.size() > MAX_PATH) return -1;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] != platform::kPathSeparator) continue;
    std::string prefix = path.substr(0, i + 1);
    struct stat info {};
    if (::stat(prefix.c_str(), &info) == 0) continue;
    // Another thread or process may have made it meanwhile.
    if (::mkdir(prefix.c_str(), 0700) != 0 && !(errno == EEXIST && isFolder(prefix))) return -1;
  }
  return 0;
}
