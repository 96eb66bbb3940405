#include "platform/shell/desktop_entry.h"

#include "platform/kernel/atomic_file.h"

namespace platform {
namespace {

// The file format's escapes for a string value: a backslash, the line end characters and a tab
// are written as two-character sequences, a leading space as "\s" (it would be dropped).
std::string escapedValue(const std::string& value) {
  std::string escaped;
  for (char c : value) {
    if (c == '\\')
      escaped += "\\\\";
    else if (c == '\n')
      escaped += "\\n";
    else if (c == '\r')
      escaped += "\\r";
    else if (c == '\t')
      escaped += "\\t";
    else if (c == ' ' && escaped.empty())
      escaped += "\\s";
    else
      escaped += c;
  }
  return escaped;
}

// A program whose path holds a "%" is started through /bin/sh: GLib (the launcher of GNOME and
// others) checks that the program exists before it turns "%%" back into "%", finds nothing and
// drops the whole entry. The shell is found, and is given the program's path as an argument.
std::string execLine(std::vector<std::string> command) {
  if (!command.empty() && command.front().find('%') != std::string::npos)
    command.insert(command.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\""});
  std::string line;
  for (const auto& argument : command) line += (line.empty() ? "" : " ") + QuoteDesktopExecArgument(argument);
  return line;
}

}  // namespace

std::string QuoteDesktopExecArgument(const std::string& argument) {
  // Inside double quotes the characters " ` $ \ are escaped with a backslash; "%" is a field code,
  // written as "%%". The file format then escapes every backslash (and line end) once more.
  std::string quoted;
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c == '%' ? std::string("%%") : std::string(1, c);
  }
  return escapedValue("\"" + quoted + "\"");
}

std::string DesktopEntryText(const DesktopEntry& entry) {
  std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" + escapedValue(entry.name) +
                     "\nExec=" + execLine({entry.target}) + "\nTerminal=false\n";
  if (!entry.icon.empty()) text += "Icon=" + escapedValue(entry.icon) + "\n";
  if (!entry.startupWmClass.empty()) text += "StartupWMClass=" + escapedValue(entry.startupWmClass) + "\n";
  if (!entry.categories.empty()) {
    text += "Categories=";
    for (const auto& category : entry.categories) text += category + ";";
    text += "\n";
  }
  if (!entry.actions.empty()) {
    text += "Actions=";
    for (const auto& action : entry.actions) text += action.id + ";";
    text += "\n";
  }
  for (const auto& action : entry.actions)
    text += "\n[Desktop Action " + action.id + "]\nName=" + escapedValue(action.name) +
            "\nExec=" + execLine(action.command) + "\n";
  return text;
}

bool WriteDesktopEntry(const std::filesystem::path& file, const DesktopEntry& entry) {
  return WriteFileAtomically(file, DesktopEntryText(entry), 0755) == AtomicWriteResult::Written;
}

}  // namespace platform
