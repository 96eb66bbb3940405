// Trimming the process's resident memory when it goes idle, as a desktop platform's working-set
// trim does. Thread-safe.
#pragma once

#include <cstddef>

namespace platform {

// Gives back what the process holds resident but need not: the allocator's free pages, and the
// clean pages of its file mappings (program code, libraries, fonts), which stay in the system's
// file cache, so touching one again costs a minor fault and no disk read. A file mapping the
// process has written to (a relocated or patched page) keeps all its pages. Answers the resident
// bytes of file mappings given back.
std::size_t TrimWorkingSet();

}  // namespace platform
