// Archives made with the 7z command, for the tests of the extraction and of the header reading.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testing_support {

// Archives everything below `folder` (item paths relative to it) into `archive` with the 7z
// command and the given options; false when the command fails.
inline bool Pack7z(const std::filesystem::path& folder, const std::filesystem::path& archive,
                   const std::string& options = "") {
  std::filesystem::create_directories(archive.parent_path());
  const std::string command = "cd '" + folder.string() + "' && LC_ALL=C.UTF-8 7z a -bso0 -bsp0 -snl " + options + " '" +
                              archive.string() + "' .";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace testing_support
