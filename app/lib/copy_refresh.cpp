/*
 * Refreshes the player's launcher copy from the newest trusted source and restarts into it.
 * RefreshAndRestart takes the running path and the candidates from LauncherSources (the source
 * recorded in data.cof, then the packaged launcher). RefreshLauncherCopy keeps the candidate whose
 * embedded file version beats the copy's, requires the copy's folder to be private, copies over
 * the copy and reads the version back. Only a Refreshed result leads to execv; CompareFileVersions
 * orders the "a.b.c.d" texts through versionNumbers.
 */
#include "app/lib/copy_refresh.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <optional>

#include "app/lib/module_path.h"
#include "app/lib/self_install.h"
#include "install/app_data_folder.h"
#include "install/config_file.h"
#include "install/config_value.h"
#include "install/file_version.h"
#include "platform/codepage/codepage.h"
#include "platform/kernel/debug_output.h"
#include "platform/kernel/file_copy.h"
#include "platform/kernel/path_separator.h"
#include "platform/kernel/private_folder.h"

namespace app {
namespace {

namespace fs = std::filesystem;

void log(const std::string& text) { OutputDebugStringA(text.c_str()); }

// The four numbers of "a.b.c.d", or nothing when the text is not that.
std::optional<std::array<unsigned, 4>> versionNumbers(const std::string& text) {
  std::array<unsigned, 4> numbers{};
  const char* at = text.data();
  const char* end = text.data() + text.size();
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0 && (at == end || *at++ != '.')) return std::nullopt;
    const auto [next, error] = std::from_chars(at, end, numbers[i]);
    if (error != std::errc() || next == at) return std::nullopt;
    at = next;
  }
  if (at != end) return std::nullopt;
  return numbers;
}

// A file the player may take a launcher from: regular, the player's or root's, and not writable
// by anyone else (another user must not be able to choose what the copy becomes).
bool trustedSource(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         (info.st_uid == 0 || info.st_uid == ::geteuid()) && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool sameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return fs::equivalent(a, b, error);
}

}  // namespace

int CompareFileVersions(const std::string& a, const std::string& b) {
  const auto left = versionNumbers(a);
  const auto right = versionNumbers(b);
  // A non-version ranks below any version: both invalid gives 0, only the left valid gives 1, only
  // the right gives -1.
  if (!left || !right) return (left ? 1 : 0) - (right ? 1 : 0);
  return *left < *right ? -1 : *left == *right ? 0 : 1;
}

CopyRefresh RefreshLauncherCopy(const std::string& modulePath, const std::vector<std::string>& sources) {
  if (fs::path(modulePath).filename() != kLauncherCopyName) return CopyRefresh::NotTheCopy;
  const std::string copyVersion = GetFileVersion(modulePath);
  std::string newest;
  // Starting from the copy's own version means a source wins only when it is strictly newer. On a
  // tie the earlier source (the recorded one) stays chosen.
  std::string newestVersion = copyVersion;
  for (const std::string& source : sources) {
    // The copy itself is skipped even when it is listed, so it is never copied onto itself.
    if (source.empty() || sameFile(source, modulePath) || !trustedSource(source)) continue;
    const std::string version = GetFileVersion(source);
    if (CompareFileVersions(version, newestVersion) > 0) {
      newest = source;
      newestVersion = version;
    }
  }
  if (newest.empty()) return CopyRefresh::UpToDate;

  const std::string what = newest + " " + newestVersion + " over " + modulePath + " " + copyVersion;
  const platform::CheckedFolder folder = platform::CheckFolder(fs::path(modulePath).parent_path().string());
  if (folder.check != platform::FolderCheck::Private) {
    log("launcher copy not refreshed: " + what + ": folder " + platform::FolderCheckText(folder));
    return CopyRefresh::Failed;
  }
  // Reading the version back confirms the copy now holds the chosen file, not a partial or
  // different one.
  if (!CopyFileW(platform::FromCodePage(CP_ACP, newest).c_str(), platform::FromCodePage(CP_ACP, modulePath).c_str(),
                 FALSE) ||
      GetFileVersion(modulePath) != newestVersion) {
    log("launcher copy not refreshed: " + what);
    return CopyRefresh::Failed;
  }
  log("launcher copy refreshed: " + what);
  return CopyRefresh::Refreshed;
}

std::vector<std::string> LauncherSources() {
  std::vector<std::string> sources;
  ConfigFile settings;
  // A missing or unreadable data.cof adds no recorded source; the packaged path is always listed.
  if (settings.load(AppDataFolderPath() + platform::kPathSeparator + "data.cof"))
    if (std::optional<std::string> recorded = settings.find(kLauncherSourceKey)) sources.push_back(*recorded);
  sources.emplace_back(kPackagedLauncherPath);
  return sources;
}

void RecordLauncherSource(const std::string& modulePath) {
  ReplaceConfigValue(kLauncherSourceKey, modulePath, AppDataFolderPath());
}

void RefreshAndRestart(char** argv) {
  const std::string module = ModulePath();
  if (RefreshLauncherCopy(module, LauncherSources()) != CopyRefresh::Refreshed) return;
  ::execv(module.c_str(), argv);
  // execv returns only when it fails. The copy already holds the new file, so the next start runs
  // it.
  log("launcher copy not restarted: " + module + ": " + std::strerror(errno));
}

}  // namespace app
