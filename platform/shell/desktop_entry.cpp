#include "platform/shell/desktop_entry.h"

#include "platform/kernel/atomic_file.h"

namespace platform {

std::string QuoteDesktopExecArgument(const std::string& argument) {
  // Inside double quotes the characters " ` $ \ are escaped with a backslash; the file format then
  // escapes every backslash once more, and "%" is a field code, written as "%%".
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '\\') quoted += "\\\\\\\\";  // an escaped backslash, escaped again by the file format
    else if (c == '"' || c == '`' || c == '$') quoted += "\\\\" + std::string(1, c);
    else if (c == '%') quoted += "%%";
    else quoted += c;
  }
  return quoted + "\"";
}

bool WriteDesktopEntry(const std::filesystem::path& file, const std::string& name, const std::string& target,
                       const std::string& icon) {
  std::string entry = "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" + name +
                      "\nExec=" + QuoteDesktopExecArgument(target) + "\nTerminal=false\n";
  if (!icon.empty()) entry += "Icon=" + icon + "\n";

  return WriteFileAtomically(file, entry, 0755) == AtomicWriteResult::Written;
}

}  // namespace platform
