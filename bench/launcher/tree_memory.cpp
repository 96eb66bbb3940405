/*
 * Reads the memory of a process tree from /proc using testing_support helpers and labels each
 * process. TreeMemory walks ProcessTree from the root with an exclusion predicate. For each
 * process it adds PSS and VmRSS and records its kind with its PSS in tree order. KindOf names
 * Chromium processes by their --type and --utility-sub-type switches. PssByKind formats every
 * entry but the first, grouped by kind, and OtherChromiums lists Chromium processes outside the
 * tree.
 */
#include "bench/launcher/tree_memory.h"

#include <algorithm>
#include <cstdio>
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

// By the process's name, which every user may read (its executable only its owner may).
bool IsChromium(pid_t pid) { return testing_support::ReadProcessFile(pid, "comm").rfind("chrom", 0) == 0; }

// The value of "--name=value" among a process's arguments; empty when it has none.
std::string Switch(const std::string& cmdline, const std::string& name) {
  const std::string prefix = "--" + name + "=";
  // Arguments are separated by NUL, and each pass moves start past the next one.
  for (size_t start = 0; start < cmdline.size(); start = cmdline.find('\0', start) + 1) {
    // For the last argument find returns npos, which is clamped to the string's end.
    const size_t end = std::min(cmdline.find('\0', start), cmdline.size());
    if (cmdline.compare(start, prefix.size(), prefix) == 0)
      return cmdline.substr(start + prefix.size(), end - start - prefix.size());
    // Stops before the step expression, where npos + 1 would wrap start back to 0 and loop
    // forever.
    if (end == cmdline.size()) break;
  }
  return {};
}

}  // namespace

MemorySum TreeMemory(pid_t root, const std::string& excludedName) {
  const auto excluded = [&](pid_t pid) { return testing_support::ExecutableOf(pid).filename() == excludedName; };
  MemorySum sum;
  for (pid_t pid : testing_support::ProcessTree(root, excluded)) {
    const double pss = KiloField(pid, "smaps_rollup", "Pss");
    sum.pssMb += pss;
    sum.rssMb += KiloField(pid, "status", "VmRSS");
    // One entry per process, in the order ProcessTree returns them, so each[0] is the root.
    sum.each.push_back({KindOf(pid), pss});
    ++sum.processes;
  }
  return sum;
}

std::string KindOf(pid_t pid) {
  if (!IsChromium(pid)) return testing_support::ExecutableOf(pid).filename().string();
  // Chromium's helpers rewrite their command line as one string of words: spaces separate too.
  std::string cmdline = testing_support::ReadProcessFile(pid, "cmdline");
  // "--type=utility --utility-sub-type=network.mojom.NetworkService" splits into two arguments
  // that Switch can find.
  std::replace(cmdline.begin(), cmdline.end(), ' ', '\0');
  const std::string type = Switch(cmdline, "type");
  if (type.empty()) return "browser";
  if (type != "utility") return type;
  // "network.mojom.NetworkService" -> "network"
  const std::string service = Switch(cmdline, "utility-sub-type");
  // A sub-type without a dot is returned whole.
  return service.empty() ? type : service.substr(0, service.find('.'));
}

std::string PssByKind(const MemorySum& sum) {
  std::vector<std::pair<std::string, std::string>> kinds;
  // Starts at 1 to leave out the root.
  for (size_t i = 1; i < sum.each.size(); ++i) {
    char figure[32];
    std::snprintf(figure, sizeof figure, "%.1f", sum.each[i].pssMb);
    // A linear search keeps kinds in first-seen order; zygotes of 12.0 and 10.1 become "zygote
    // 12.0 + 10.1".
    auto it = std::find_if(kinds.begin(), kinds.end(), [&](const auto& k) { return k.first == sum.each[i].kind; });
    if (it == kinds.end())
      kinds.emplace_back(sum.each[i].kind, figure);
    else
      it->second += std::string(" + ") + figure;
  }
  std::string text;
  for (const auto& [kind, figures] : kinds) text += (text.empty() ? "" : ", ") + kind + " " + figures;
  // Gives "none" when the tree had only its root, or nothing.
  return text.empty() ? "none" : text;
}

std::vector<pid_t> OtherChromiums(pid_t root) {
  // A root of 0 leaves ours empty, so every Chromium process found is counted as another.
  std::vector<pid_t> ours = root ? testing_support::ProcessTree(root) : std::vector<pid_t>{};
  std::vector<pid_t> others;
  for (pid_t pid : testing_support::ProcessesMentioning(""))
    if (IsChromium(pid) && std::find(ours.begin(), ours.end(), pid) == ours.end()) others.push_back(pid);
  return others;
}

}  // namespace bench
