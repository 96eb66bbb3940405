// Builds the demo game packages with the `7z` command: the full package (the game and its data)
// and the update package (the game executable alone).
#pragma once

#include <filesystem>
#include <string>

namespace publisher {

struct GamePackages {
  std::filesystem::path full;
  std::filesystem::path update;
};

// Stages `gameExecutable` as "Game.exe" with a little data into `workDir` and archives it.
// Throws std::runtime_error when the archive cannot be made.
GamePackages BuildGamePackages(const std::filesystem::path& gameExecutable, const std::filesystem::path& workDir);

}  // namespace publisher
