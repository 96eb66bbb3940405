// X key symbols to virtual-key codes. Stateless; safe from any thread.
#pragma once

#include <X11/X.h>

#include "platform/types.h"

namespace platform::win {

// 0 when the key has no virtual-key code.
WPARAM VirtualKeyFromKeysym(KeySym keysym);

}  // namespace platform::win
