#include "bench/launcher/tree_memory.h"

#include <fstream>

#include "tests/support/process_tree.h"

namespace bench {
namespace {

// A "Name: N kB" field of a /proc file, in MB (0 when absent).
double KiloField(pid_t pid, const char* file, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(name + ":", 0) == 0) return std::stod(line.substr(name.size() + 1)) / 1024.0;
  return 0;
}

}  // namespace

MemorySum TreeMemory(pid_t root, const std::string& excludedName) {
  const auto excluded = [&](pid_t pid) { return testing_support::ExecutableOf(pid).filename() == excludedName; };
  MemorySum sum;
  for (pid_t pid : testing_support::ProcessTree(root, excluded)) {
    sum.pssMb += KiloField(pid, "smaps_rollup", "Pss");
    sum.rssMb += KiloField(pid, "status", "VmRSS");
    ++sum.processes;
  }
  return sum;
}

}  // namespace bench
