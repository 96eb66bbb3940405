// What the launcher does with the package service's answer: start the login, or download the full
// or the update package.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

struct PackageDecision {
  enum class Action { OpenLogin, Download };
  Action action = Action::OpenLogin;
  std::string link;                     // the package to download
  bool createFolders = false;           // the game folder may not exist yet
  bool isUpdate = false;                // the link is the update package's: it adds to the installed game
  std::vector<std::string> debugLines;  // what the launcher writes to its debug output
};

// `localVersion` is the installed game's file version ("" when there is none). The versions are
// compared as texts: any difference, also a lower server version, leads to a download.
PackageDecision DecidePackage(const std::string& localVersion, const std::string& versionName, bool isAllowUpdate,
                              const std::string& packageLink, const std::string& updatePackageLink);

// The percentage shown for a download (0 to 100, already-present bytes included) and for the
// unpacking (a fraction from 0 to 1); both are cut toward zero.
int DownloadPercent(double percent);
int UnzipPercent(double fraction);
// The percentage of the archive a file of `held` bytes holds (0 to 100, cut toward zero; 0 for an
// unknown total), exact for sizes of any length.
int HeldPercent(std::int64_t held, std::int64_t total);

}  // namespace app
