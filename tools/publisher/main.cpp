// qeld-publisher: runs the bundled local publisher until it is stopped (SIGINT or SIGTERM).
//
//   qeld-publisher [--port N] [--game PATH] [--work DIR] [--version-name V] [--throttle-kibps N] [--no-update]
//                 [--demo-login SECONDS] [--package-redirect ORIGIN]
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "tools/publisher/publisher.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void onSignal(int) { stopRequested = 1; }

}  // namespace

int main(int argc, char** argv) {
  publisher::PublisherConfig config;
  config.port = QELD_PUBLISHER_DEFAULT_PORT;
  config.gameExecutable = QELD_DEMO_GAME_PATH;
  config.versionName = QELD_DEMO_GAME_VERSION;
  config.echoEvents = true;
  // The process id in the folder name keeps two publishers running at once from building into, and
  // later deleting, the same folder.
  config.workDir = std::filesystem::temp_directory_path() / ("qeld-publisher-" + std::to_string(getpid()));

  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the argument after the option and moves i past it, so the loop does not read that
    // value as an option; an option with no value after it ends the process with code 2.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << arg << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--port")
      config.port = std::stoi(value());
    else if (arg == "--game")
      config.gameExecutable = value();
    else if (arg == "--work")
      config.workDir = value();
    else if (arg == "--version-name")
      config.versionName = value();
    else if (arg == "--throttle-kibps")
      config.throttleKiBps = std::stoi(value());
    else if (arg == "--no-update")
      config.allowUpdate = false;
    else if (arg == "--demo-login")
      config.demoLoginSeconds = std::stoi(value());
    else if (arg == "--package-redirect")
      config.packageRedirect = value();
    else {
      std::cerr << "unknown argument: " << arg << "\n";
      return 2;
    }
  }

  // The handlers go in before Start, so a signal that comes while the packages are being built
  // only sets the flag, and the wait loop below then ends at once.
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  publisher::LocalPublisher server(config);
  try {
    server.Start();
  } catch (const std::exception& e) {
    std::cerr << "qeld-publisher: " << e.what() << "\n";
    return 1;
  }
  std::cout << "qeld-publisher: serving " << server.baseUrl() << " (game version " << config.versionName << ")"
            << std::endl;
  while (!stopRequested) pause();
  // Reached once a handler has set the flag; pause returns after each handled signal, which lets
  // the loop check the flag again.
  server.Stop();
  // Deletes the work folder and the packages in it, including a folder given with --work.
  std::filesystem::remove_all(config.workDir);
  return 0;
}
