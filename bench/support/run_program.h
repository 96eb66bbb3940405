// Runs a command-line program to its end, for the benchmarks that call `7z` and `diff`.
#pragma once

#include <sys/resource.h>

#include <string>
#include <vector>

namespace bench {

// Runs `arguments` (the program looked up in PATH) and waits for it; returns what it used (CPU
// time, peak memory). Throws std::runtime_error when it cannot be started or does not end with 0.
rusage RunProgram(const std::vector<std::string>& arguments);

}  // namespace bench
