// The display the windows need, checked before anything else happens.
#pragma once

#include <optional>
#include <string>

namespace platform {

// Opens the calling thread's display connection now (windows this thread creates later use it).
// Nothing when it is open; otherwise one line that says why: DISPLAY unset, or the display tried
// and, when its server refused us, the server's reason. The X libraries write that reason on
// standard error themselves, once per attempt: it is taken into the answer instead, so call this
// before the process has other threads writing there.
std::optional<std::string> ConnectDisplay();

}  // namespace platform
