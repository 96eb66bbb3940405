// The processes running on this machine, read from /proc, for tests and benchmarks that look at
// what a program started (its browser processes, the game). Any process may end in the middle of a
// scan: it is then left out, never an error. Processes that have ended but are not yet reaped
// (zombies) count as ended.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// A file of /proc/<pid>/ ("cmdline", "stat" ...); empty when it cannot be read, as when the
// process ends before or while it is read.
std::string ReadProcessFile(pid_t pid, const std::string& name);

// The executable a process runs; empty when it has ended.
std::filesystem::path ExecutableOf(pid_t pid);

// Running processes whose command line contains `text`.
std::vector<pid_t> ProcessesMentioning(const std::string& text);

// Running processes whose executable is `exe`.
std::vector<pid_t> ProcessesRunning(const std::filesystem::path& exe);

// Running processes of the process group `group`.
std::vector<pid_t> ProcessesInGroup(pid_t group);

// `root` itself and every running process below it (its children, theirs ...). A process for
// which `leaveOut` answers true is left out together with everything below it.
std::vector<pid_t> ProcessTree(pid_t root, const std::function<bool(pid_t)>& leaveOut = {});

}  // namespace testing_support
