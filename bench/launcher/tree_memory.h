// Memory of a process and of the processes started under it, read from /proc.
#pragma once

#include <sys/types.h>

#include <string>

namespace bench {

struct MemorySum {
  double pssMb = 0;
  double rssMb = 0;  // counts pages shared between the processes once per process
  int processes = 0;
};

// `root` and every process started under it, leaving out each process whose executable is named
// `excludedName` together with everything under it.
MemorySum TreeMemory(pid_t root, const std::string& excludedName);

}  // namespace bench
