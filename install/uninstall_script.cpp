/*
 * Decides whether an install folder may be removed, and writes the shell script that removes it.
 * RemovableInstallFolder resolves the path and requires it to equal its plain form. The path must
 * also pass IsRemovableInstallFolder and the privacy check. UninstallScript then quotes every path
 * and writes a bounded retry loop for the folder, followed by the file deletions and the script's
 * own removal.
 */
#include "install/uninstall_script.h"

#include <climits>
#include <cstdlib>
#include <filesystem>

#include "platform/kernel/private_folder.h"

namespace install {
namespace {

// Quotes a path for the shell: single quotes, with each single quote written as '\''.
std::string quoted(const std::string& path) {
  std::string out = "'";
  // Example: it's becomes 'it'\''s': the quote closes, an escaped quote follows, and the quote
  // opens again.
  for (char c : path) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

bool IsRemovableInstallFolder(const std::string& folder, const std::string& home) {
  namespace fs = std::filesystem;
  fs::path path = fs::path(folder).lexically_normal();
  if (!path.is_absolute()) return false;
  // Example: "/opt/qeld_vantu/" normalises with an empty filename, so its parent "/opt/qeld_vantu"
  // is compared instead.
  if (!path.has_filename()) path = path.parent_path();  // a trailing separator
  if (path == path.root_path()) return false;
  if (!home.empty() && path == fs::path(home).lexically_normal()) return false;
  return path.filename() == "qeld_vantu";
}

std::string RemovableInstallFolder(const std::string& folder, const std::string& home) {
  namespace fs = std::filesystem;
  if (folder.empty() || folder.front() != '/') return "";
  char resolved[PATH_MAX];
  if (!::realpath(folder.c_str(), resolved)) return "";
  // A link on the way makes the resolved path differ from the written one, made plain.
  std::string plain = fs::path(folder).lexically_normal().string();
  while (plain.size() > 1 && plain.back() == '/') plain.pop_back();
  // realpath gives no trailing "/", so the plain form was trimmed to match: "/home/u/qeld_vantu/"
  // compares as "/home/u/qeld_vantu".
  if (plain != resolved || !IsRemovableInstallFolder(plain, home)) return "";
  if (platform::CheckFolder(plain).check != platform::FolderCheck::Private) return "";
  return plain;
}

std::string UninstallScript(const std::string& installFolder, const std::vector<std::string>& files,
                            const std::string& scriptPath, bool removeFolder, int tries) {
  std::string script;
  if (removeFolder) {
    const std::string folder = quoted(installFolder);
    script += "tries=0\n";
    script += "while [ -e " + folder + " ]; do\n";
    // The count is checked before each attempt, so at most `tries` removals run. The sleep follows
    // only a removal that left the folder in place.
    script += "if [ \"$tries\" -ge " + std::to_string(tries) + " ]; then\n";
    script += "echo \"uninstall: cannot remove \"" + folder + " >&2\n";
    script += "exit 1\n";
    script += "fi\n";
    script += "tries=$((tries + 1))\n";
    script += "rm -rf -- " + folder + "\n";
    script += "[ -e " + folder + " ] && sleep 1\n";
    script += "done\n";
  }
  for (const auto& file : files)
    if (!file.empty()) script += "rm -f -- " + quoted(file) + "\n";
  script += "rm -f -- " + quoted(scriptPath) + "\n";
  return script;
}

}  // namespace install
