/*
 * Chooses between opening the login and downloading a package. It also turns download, unpack and
 * on-disk progress into whole percentages shown to the player.
 */
#include "app/lib/package_decision.h"

namespace app {

PackageDecision DecidePackage(const std::string& localVersion, const std::string& versionName, bool isAllowUpdate,
                              const std::string& packageLink, const std::string& updatePackageLink) {
  PackageDecision decision;
  // No installed version means no game: always the full package, and the folders it needs are
  // made.
  if (localVersion.empty()) {
    decision.debugLines = {"exe version info is empty. start download game"};
    decision.action = PackageDecision::Action::Download;
    decision.link = packageLink;
    decision.createFolders = true;
    return decision;
  }
  decision.debugLines = {"exe version info is NOT empty."};
  // Same version: the default decision is returned, OpenLogin with no link.
  if (localVersion == versionName) return decision;
  decision.debugLines.push_back(isAllowUpdate ? "is_allow_update: true" : "is_allow_update: false");
  decision.action = PackageDecision::Action::Download;
  decision.isUpdate = isAllowUpdate;
  // The update link is used only when the service allows an update; otherwise a differing version
  // fetches the full package again.
  decision.link = isAllowUpdate ? updatePackageLink : packageLink;
  return decision;
}

int DownloadPercent(double percent) { return static_cast<int>(percent); }

int UnzipPercent(double fraction) {
  // The fraction comes from sizes the archive states; a damaged one may claim anything.
  if (!(fraction > 0.0)) return 0;
  if (fraction >= 1.0) return 100;
  return static_cast<int>(fraction * 100.0);
}

int HeldPercent(std::int64_t held, std::int64_t total) {
  if (total <= 0 || held <= 0) return 0;
  if (held >= total) return 100;
  // The 128-bit product keeps held * 100 from overflowing; for example 3 of 7 bytes gives 300 / 7
  // = 42.
  return static_cast<int>(static_cast<__int128>(held) * 100 / total);
}

}  // namespace app
