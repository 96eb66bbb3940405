// Freeing blocks that a platform call allocated for its caller (CommandLineToArgvW).
// Thread-safe.
#pragma once

#include "platform/types.h"

using HLOCAL = HANDLE;

// Frees the block; null is allowed. Returns null, as on success.
HLOCAL LocalFree(HLOCAL memory);

namespace platform {

// Allocates a block that LocalFree frees; null when memory runs out.
HLOCAL LocalAlloc(SIZE_T bytes);

}  // namespace platform
