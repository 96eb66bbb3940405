#include "platform/shell/desktop_entry.h"

#include <sys/stat.h>

#include <fstream>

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

  std::filesystem::path temporary = file;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!(out << entry)) return false;
  }
  std::error_code ec;
  if (::chmod(temporary.c_str(), 0755) != 0 || (std::filesystem::rename(temporary, file, ec), ec)) {
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

}  // namespace platform
