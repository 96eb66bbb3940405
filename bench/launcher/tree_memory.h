// Memory of a process and of the processes started under it, read from /proc.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace bench {

struct ProcessMemory {
  std::string kind;  // see KindOf
  double pssMb = 0;
};

struct MemorySum {
  double pssMb = 0;
  double rssMb = 0;  // counts pages shared between the processes once per process
  int processes = 0;
  std::vector<ProcessMemory> each;  // in the order of the tree: the root first
};

// `root` and every process started under it, leaving out each process whose executable is named
// `excludedName` together with everything under it.
MemorySum TreeMemory(pid_t root, const std::string& excludedName);

// What a process is: Chromium's process type ("zygote", "renderer", "gpu-process", a utility by
// its service: "network" ...), "browser" for Chromium's main process, otherwise the executable's
// name.
std::string KindOf(pid_t pid);

// "browser 51.2, zygote 12.0 + 10.1, renderer 57.3": the PSS of the processes in `sum` other than
// the root, in MB, grouped by kind in the order they first appear.
std::string PssByKind(const MemorySum& sum);

// Chromium processes running on this machine outside the tree of `root` (any Chromium when `root`
// is 0). PSS divides shared pages among every process that maps them, so another Chromium on the
// machine makes ours look lighter than it is.
std::vector<pid_t> OtherChromiums(pid_t root);

}  // namespace bench
