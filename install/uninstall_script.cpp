#include "install/uninstall_script.h"

#include <filesystem>

namespace install {
namespace {

// Quotes a path for the shell: single quotes, with each single quote written as '\''.
std::string quoted(const std::string& path) {
  std::string out = "'";
  for (char c : path) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

bool IsRemovableInstallFolder(const std::string& folder, const std::string& home) {
  namespace fs = std::filesystem;
  fs::path path = fs::path(folder).lexically_normal();
  if (!path.is_absolute()) return false;
  if (!path.has_filename()) path = path.parent_path();  // a trailing separator
  if (path == path.root_path()) return false;
  if (!home.empty() && path == fs::path(home).lexically_normal()) return false;
  return path.filename() == "qeld_vantu";
}

std::string UninstallScript(const std::string& installFolder, const std::vector<std::string>& files,
                            const std::string& scriptPath, bool removeFolder) {
  std::string script;
  if (removeFolder) {
    script += "while [ -e " + quoted(installFolder) + " ]; do\n";
    script += "rm -rf -- " + quoted(installFolder) + "\n";
    script += "[ -e " + quoted(installFolder) + " ] && sleep 1\n";
    script += "done\n";
  }
  for (const auto& file : files)
    if (!file.empty()) script += "rm -f -- " + quoted(file) + "\n";
  script += "rm -f -- " + quoted(scriptPath) + "\n";
  return script;
}

}  // namespace install
