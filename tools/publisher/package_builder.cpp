#include "tools/publisher/package_builder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace publisher {
namespace {

// Runs a command without a shell and waits for it; true when it exits with 0.
bool run(std::vector<std::string> args, const std::filesystem::path& directory) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void writeFile(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// A few megabytes of game data, so that the download and unpacking show their progress.
std::string worldData() {
  std::mt19937 random(15);
  std::string data(6 << 20, '\0');
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<char>(i % 4096 < 2048 ? random() & 0xFF : 'a' + i % 26);
  return data;
}

// Solid blocks of at most 4 MiB, as a publisher makes them for games that are repaired: a repair
// fetches only the blocks of the files it puts back.
std::filesystem::path archive(const std::filesystem::path& staging, const std::filesystem::path& target) {
  std::filesystem::remove(target);
  if (!run({"7z", "a", "-t7z", "-mx=3", "-ms=4m", target.string(), "."}, staging))
    throw std::runtime_error("7z could not make " + target.string());
  return target;
}

}  // namespace

GamePackages BuildGamePackages(const std::filesystem::path& gameExecutable, const std::filesystem::path& workDir) {
  namespace fs = std::filesystem;
  const fs::path full = workDir / "stage-full";
  const fs::path update = workDir / "stage-update";
  fs::remove_all(full);
  fs::remove_all(update);
  fs::create_directories(full);
  fs::create_directories(update);

  fs::copy_file(gameExecutable, full / "Game.exe");
  fs::copy_file(gameExecutable, update / "Game.exe");
  writeFile(full / "data" / "readme.txt", "Ormavel demo game data.\n");
  writeFile(full / "data" / "world.dat", worldData());

  GamePackages packages{archive(full, workDir / "full.7z"), archive(update, workDir / "update.7z")};
  fs::remove_all(full);
  fs::remove_all(update);
  return packages;
}

}  // namespace publisher
