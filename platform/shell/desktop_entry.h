// Desktop entries: the freedesktop.org launcher files that stand in for shell shortcuts and, in the
// user's applications folder, make the menu entry.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// An additional command of an entry (a "[Desktop Action id]" group): shown in the entry's menu.
struct DesktopAction {
  std::string id;  // letters, digits and "-" only
  std::string name;
  std::vector<std::string> command;  // the program, then its arguments
};

struct DesktopEntry {
  std::string name;
  std::string target;                   // the program the entry starts, without arguments
  std::string icon;                     // an icon theme name or an absolute path; empty: none
  std::string startupWmClass;           // the WM_CLASS of the program's windows; empty: none
  std::vector<std::string> categories;  // menu categories such as "Game"; empty: none
  std::vector<DesktopAction> actions;
};

// The entry as the file format has it: "Type=Application", every value escaped so that any text
// (spaces, quotes, "%", "$", backslashes, line ends) comes back unchanged and never adds a line,
// and each action in a group of its own.
std::string DesktopEntryText(const DesktopEntry& entry);

// Writes the entry to `file` with mode 0755 so that desktops trust it. Replaces an existing file
// atomically. False when it could not be written.
bool WriteDesktopEntry(const std::filesystem::path& file, const DesktopEntry& entry);

// Quotes one argument for the Exec key of a desktop entry, the file format's escapes included.
std::string QuoteDesktopExecArgument(const std::string& argument);

}  // namespace platform
