// Desktop entries: the freedesktop.org launcher files that stand in for shell shortcuts.
#pragma once

#include <filesystem>
#include <string>

namespace platform {

// Writes a "Type=Application" entry named `name` that starts `target` (quoted as the entry format
// asks), with `icon` when given; mode 0755 so desktops trust it. Replaces an existing file
// atomically. False when it could not be written.
bool WriteDesktopEntry(const std::filesystem::path& file, const std::string& name, const std::string& target,
                       const std::string& icon = {});

// Quotes one argument for the Exec key of a desktop entry.
std::string QuoteDesktopExecArgument(const std::string& argument);

}  // namespace platform
