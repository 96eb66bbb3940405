// Starting other programs without waiting for them.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Starts argv[0] (looked up in PATH when it has no "/") with the given arguments in a new session,
// standard input and output on /dev/null, and lets it run on its own: the program is not a child
// of ours once started, so nothing needs to wait for it. Returns false when it could not be
// started. Safe from any thread.
bool SpawnDetached(const std::vector<std::string>& argv);

}  // namespace platform
