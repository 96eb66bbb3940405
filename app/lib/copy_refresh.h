// Keeping the player's copy of the launcher current.
//
// The desktop shortcut and the menu entry run the copy in the install folder ("Ashveiled.exe"),
// which self-install writes only after a package is unpacked. A newer launcher installed since
// (the Debian package's /usr/bin/qeld-launcher, or the file the copy was last made from, recorded
// in data.cof as "launcher_source") would otherwise never run. So the copy, when it starts, looks
// at those files' embedded file versions (not their times: a restored backup is new by its time)
// and, when one is newer than itself, puts it in its own place and runs it with the same arguments.
#pragma once

#include <string>
#include <vector>

namespace app {

inline constexpr const char* kPackagedLauncherPath = "/usr/bin/qeld-launcher";
inline constexpr const char* kLauncherSourceKey = "launcher_source";

// Compares two version texts ("1.0.3.12") number by number: negative, 0 or positive. A text that
// is not a version ("" for a file without one) is older than every version.
int CompareFileVersions(const std::string& a, const std::string& b);

enum class CopyRefresh {
  NotTheCopy,  // the running launcher is not the player's copy: nothing to do
  UpToDate,    // no source is newer than the copy
  Refreshed,   // the copy now holds the newest source
  Failed,      // a newer source is there, but the copy could not be replaced: it stays as it was
};

// When `modulePath` (the running executable) is the player's copy, replaces it with the newest of
// `sources` that is newer than it. A source counts only when it is a regular file of the player's
// or root's that no one else may write to; the copy's folder must be private
// (platform/kernel/private_folder.h). The copy is replaced atomically (a new file written beside
// it, synced, renamed over it): a failure at any point leaves the old copy whole. Says what it did
// in a debug line; says nothing when there was nothing to do.
CopyRefresh RefreshLauncherCopy(const std::string& modulePath, const std::vector<std::string>& sources);

// The recorded source (when data.cof has one) and the packaged launcher, read without debug lines.
std::vector<std::string> LauncherSources();

// Records the file the copy was just made from, for RefreshLauncherCopy at the copy's later starts.
void RecordLauncherSource(const std::string& modulePath);

// At the start of a launcher: a refreshed copy runs the new file at once, with the same arguments
// (the process is replaced). Returns when nothing was refreshed, or when the new file could not be
// run (it is then used from the next start on).
void RefreshAndRestart(char** argv);

}  // namespace app
