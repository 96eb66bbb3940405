/*
 * Sums the memory of a process tree by scanning /proc. Every numeric entry is treated as a
 * process, and the parent read from its stat file goes into a parent-to-children map. A
 * depth-first walk from the root then adds each process's Pss and VmRSS. The file also counts
 * processes whose command line contains a text. A process that vanishes while being read gives
 * empty or failed reads, which add nothing.
 */
#include "bench/launcher/process_tree.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace bench {
namespace {

std::vector<pid_t> AllProcesses() {
  std::vector<pid_t> pids;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    // Only all-digit names are processes; entries such as "self" or "sys" are skipped.
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) pids.push_back(std::stoi(name));
  }
  return pids;
}

// Empty when the process ended while it was read.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  try {
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return {};
  }
}

pid_t ParentOf(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  // The last ')' is searched because the name in parentheses may itself hold spaces or ')'. For
  // "42 (a b) S 1 ...", state is 'S' and parent is 1.
  const auto end = stat.rfind(')');
  // An empty read means the process has ended, and -1 files it under a parent no walk reaches.
  if (end == std::string::npos) return -1;
  std::istringstream fields(stat.substr(end + 1));
  char state = 0;
  pid_t parent = -1;
  fields >> state >> parent;
  return state == 'Z' ? -1 : parent;  // a zombie holds no memory
}

// A "Name: N kB" field of a /proc file, in MB (0 when absent).
double KiloField(pid_t pid, const char* file, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(name + ":", 0) == 0) return std::stod(line.substr(name.size() + 1)) / 1024.0;
  return 0;
}

}  // namespace

MemorySum TreeMemory(pid_t root, const std::string& excludedName) {
  std::multimap<pid_t, pid_t> children;
  for (pid_t pid : AllProcesses()) children.emplace(ParentOf(pid), pid);
  MemorySum sum;
  std::vector<pid_t> pending{root};
  while (!pending.empty()) {
    const pid_t pid = pending.back();
    pending.pop_back();
    std::error_code ec;
    // A skipped process's children are never pushed, so its whole subtree drops out of the sum.
    if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).filename() == excludedName) continue;
    sum.pssMb += KiloField(pid, "smaps_rollup", "Pss");
    sum.rssMb += KiloField(pid, "status", "VmRSS");
    ++sum.processes;
    // Pushing children onto the back makes the walk depth-first; each pid appears once in the map,
    // so nothing is counted twice.
    auto [first, last] = children.equal_range(pid);
    for (auto it = first; it != last; ++it) pending.push_back(it->second);
  }
  return sum;
}

int ProcessesMentioning(const std::string& text) {
  int count = 0;
  for (pid_t pid : AllProcesses())
    if (ReadFile("/proc/" + std::to_string(pid) + "/cmdline").find(text) != std::string::npos) ++count;
  return count;
}

}  // namespace bench
