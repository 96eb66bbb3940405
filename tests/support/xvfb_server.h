// A private virtual X server for tests that must not share the display (pointer, keyboard,
// focus). Starts Xvfb on a free display number it picks itself, points DISPLAY at it, and ends
// it (restoring DISPLAY) when the object dies. Create it before any window of the process.
// -noreset: by default the server resets whenever its last client leaves, and a client connecting
// during that reset is dropped or, now and then, never served (it waits for ever in XOpenDisplay).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace testing_support {

class XvfbServer {
 public:
  // `extra`: further server arguments (such as "-auth" and a file).
  explicit XvfbServer(const std::string& screen = "1280x1024x24", const std::vector<std::string>& extra = {}) {
    if (const char* old = std::getenv("DISPLAY")) previous_ = old;
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args{"Xvfb", "-displayfd", fd,    "-screen",   "0",
                                  screen, "-nolisten",  "tcp", "-nocursor", "-noreset"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
      close(fds[0]);
      throw std::runtime_error("cannot start Xvfb");
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 60000) > 0) {  // generous: a loaded machine starts it slowly
      char ch;
      if (read(fds[0], &ch, 1) != 1 || ch == '\n') break;
      number += ch;
    }
    close(fds[0]);
    if (number.empty()) throw std::runtime_error("Xvfb did not start");
    display_ = ":" + number;
    setenv("DISPLAY", display_.c_str(), 1);
  }
  ~XvfbServer() {
    stop();
    if (previous_)
      setenv("DISPLAY", previous_->c_str(), 1);
    else
      unsetenv("DISPLAY");
  }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  const std::string& display() const { return display_; }
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::optional<std::string> previous_;
};

}  // namespace testing_support
