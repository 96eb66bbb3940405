// A player's first start of the real launcher, timed: from the process's start to its debug line
// "解压缩成功！" (the package is downloaded and unpacked), after which the launcher is stopped.
//
// The launcher runs in a scratch world of its own, as the end-to-end test runs it: HOME and the
// XDG folders below the world's folder, and a mount table (QELD_MOUNTINFO) whose one fixed disk
// is the world's "disk" folder, where the game goes. Its debug lines (standard error) are read
// from a pipe. DISPLAY and SSL_CERT_FILE are passed on from this process.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace bench {

struct FirstStart {
  double seconds = 0;    // from the start to the line
  double peakRssMb = 0;  // the launcher's VmHWM, read just before it was stopped
  // When the pipeline's steps began, in seconds from the start: "answer 0.21 s, unpacking 0.35 s,
  // downloaded 2.60 s, unpacked 2.71 s" (a step the launcher did not report is left out).
  std::string steps;
};

// The folder a first start in `world` unpacks the game into.
std::filesystem::path UnpackedGameFolder(const std::filesystem::path& world);

// Runs `launcher` on a fresh world in `world` (created) until the line, then stops it and what it
// started. Throws std::runtime_error, with the launcher's last lines, when it shows the player a
// problem, ends, or has not unpacked within `patience`.
FirstStart RunFirstStart(const std::filesystem::path& launcher, const std::filesystem::path& world,
                         std::chrono::seconds patience);

}  // namespace bench
