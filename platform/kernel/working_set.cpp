#include "platform/kernel/working_set.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace platform {
namespace {

struct Mapping {
  std::uintptr_t begin = 0, end = 0;
  std::string perms, path;
  std::size_t residentKb = 0, anonymousKb = 0;
};

// A clean, read-only view of a regular file: dropping its pages loses nothing, since every page
// reads back the same from the file. Written pages (relocations, a debugger's breakpoints) live
// only in memory and show as "Anonymous"; a writable mapping may be written at any moment.
bool IsClean(const Mapping& m) {
  return m.path.starts_with('/') && !m.path.starts_with("/dev/") && m.perms.size() >= 2 && m.perms[1] != 'w' &&
         m.anonymousKb == 0 && m.residentKb > 0;
}

// The mappings from /proc/self/smaps: a header line per mapping, then "Name: N kB" fields.
std::vector<Mapping> ReadMappings() {
  std::vector<Mapping> mappings;
  std::ifstream in("/proc/self/smaps");
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string first;
    fields >> first;
    if (first.ends_with(':')) {
      if (mappings.empty()) continue;
      std::size_t kb = 0;
      fields >> kb;
      if (first == "Rss:") mappings.back().residentKb = kb;
      if (first == "Anonymous:") mappings.back().anonymousKb = kb;
      continue;
    }
    const auto dash = first.find('-');
    if (dash == std::string::npos) continue;
    Mapping m;
    m.begin = std::stoull(first.substr(0, dash), nullptr, 16);
    m.end = std::stoull(first.substr(dash + 1), nullptr, 16);
    std::string offset, device, inode;
    fields >> m.perms >> offset >> device >> inode;
    std::getline(fields >> std::ws, m.path);
    mappings.push_back(std::move(m));
  }
  return mappings;
}

}  // namespace

std::size_t TrimWorkingSet() {
  malloc_trim(0);
  std::size_t given = 0;
  for (const Mapping& m : ReadMappings()) {
    if (!IsClean(m)) continue;
    // On a clean file mapping this only unmaps the pages: the file cache keeps them.
    if (madvise(reinterpret_cast<void*>(m.begin), m.end - m.begin, MADV_DONTNEED) == 0) given += m.residentKb * 1024;
  }
  return given;
}

}  // namespace platform
