/*
 * Allocates and frees caller-owned blocks on the C heap.
 */
#include "platform/kernel/local_memory.h"

#include <cstdlib>

HLOCAL LocalFree(HLOCAL memory) {
  std::free(memory);
  return nullptr;
}

namespace platform {

// A request for zero bytes asks for one, since malloc(0) may return null.
HLOCAL LocalAlloc(SIZE_T bytes) { return std::malloc(bytes ? bytes : 1); }

}  // namespace platform
