// The process command line as one wide text, the way the launcher's code reads it.
//
// The entry records its arguments with RecordCommandLine; they are joined into a single line,
// quoted so that CommandLineToArgvW gives exactly the same arguments back. Before anything is
// recorded, the line is built from /proc/self/cmdline. Record once at entry, before other threads
// start; GetCommandLineW is then safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

LPWSTR GetCommandLineW();

namespace platform {

void RecordCommandLine(int argc, char** argv);

// Joins arguments (UTF-8) into one command line. The first is the program and follows the
// program-name rule (quoted when it holds a blank; it cannot carry a double quote); the others are
// quoted and escaped as needed for the splitting rules.
std::wstring BuildCommandLine(const std::vector<std::string>& arguments);

}  // namespace platform
