/*
 * Scans /proc for live processes and filters them by command line, executable, process group or
 * ancestry. RunningProcesses lists each numeric /proc entry whose stat parses and whose state is
 * neither zombie nor dead; every query scans afresh, so its answer holds for the moment of the
 * call.
 */
#include "tests/support/process_tree.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

namespace testing_support {

namespace fs = std::filesystem;

namespace {

struct RunningProcess {
  pid_t pid = 0;
  pid_t parent = 0;
  pid_t group = 0;  // process group
};

std::vector<RunningProcess> RunningProcesses() {
  std::vector<RunningProcess> found;
  std::error_code error;
  // The error_code form makes a /proc that cannot be opened give an empty list instead of an
  // exception.
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = ReadProcessFile(std::stoi(name), "stat");
    // The last ')' ends the command name, which may itself hold spaces or ')'; an empty stat from
    // an ended process has none and is skipped.
    const std::size_t afterName = stat.rfind(')');  // "pid (name) state ppid pgrp ..."
    if (afterName == std::string::npos) continue;
    char state = 0;
    RunningProcess process{std::stoi(name)};
    // Reads the state, parent and group fields after the name; all three must parse.
    if (std::sscanf(stat.c_str() + afterName + 1, " %c %d %d", &state, &process.parent, &process.group) == 3 &&
        state != 'Z' && state != 'X')
      found.push_back(process);
  }
  return found;
}

}  // namespace

std::string ReadProcessFile(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name, std::ios::binary);
  try {
    // A file that never opened reads as nothing, giving an empty string.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return {};  // the read failed: the process ended while its file was open
  }
}

fs::path ExecutableOf(pid_t pid) {
  std::error_code error;
  // The error_code form gives an empty path rather than throwing when the link cannot be read.
  return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
}

std::vector<pid_t> ProcessesMentioning(const std::string& text) {
  std::vector<pid_t> found;
  for (const auto& process : RunningProcesses())
    if (ReadProcessFile(process.pid, "cmdline").find(text) != std::string::npos) found.push_back(process.pid);
  return found;
}

std::vector<pid_t> ProcessesRunning(const fs::path& exe) {
  std::vector<pid_t> found;
  for (const auto& process : RunningProcesses())
    if (ExecutableOf(process.pid) == exe) found.push_back(process.pid);
  return found;
}

std::vector<pid_t> ProcessesInGroup(pid_t group) {
  std::vector<pid_t> found;
  for (const auto& process : RunningProcesses())
    if (process.group == group) found.push_back(process.pid);
  return found;
}

std::vector<pid_t> ProcessTree(pid_t root, const std::function<bool(pid_t)>& leaveOut) {
  std::multimap<pid_t, pid_t> children;
  // One snapshot maps each parent to its children, so the whole tree comes from the same scan.
  for (const auto& process : RunningProcesses()) children.emplace(process.parent, process.pid);
  std::vector<pid_t> tree;
  std::vector<pid_t> pending{root};
  while (!pending.empty()) {
    const pid_t pid = pending.back();
    pending.pop_back();
    // Checked before a pid's children are queued, so a left-out process hides its whole subtree;
    // root is listed even when it is no longer running.
    if (leaveOut && leaveOut(pid)) continue;
    tree.push_back(pid);
    const auto [first, last] = children.equal_range(pid);
    for (auto it = first; it != last; ++it) pending.push_back(it->second);
  }
  return tree;
}

}  // namespace testing_support
