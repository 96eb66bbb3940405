// A private Xvfb server for tests whose pixels or focus must not be shared with other tests.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace skin_testing {

// Starts `Xvfb` on a free display number (chosen by the server) and points DISPLAY at it; the
// server ends with the object. Make it before the first window of the process.
class PrivateDisplay {
 public:
  explicit PrivateDisplay(const char* screen = "1280x800x24") {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", "-br", "-noreset",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char buffer[32] = {};
    std::size_t used = 0;
    while (used < sizeof buffer - 1) {
      const ssize_t n = read(fds[0], buffer + used, sizeof buffer - 1 - used);
      if (n <= 0) break;
      used += static_cast<std::size_t>(n);
      if (buffer[used - 1] == '\n') break;
    }
    close(fds[0]);
    if (used == 0) return;
    display_ = ":" + std::string(buffer, buffer[used - 1] == '\n' ? used - 1 : used);
    setenv("DISPLAY", display_.c_str(), 1);
  }
  ~PrivateDisplay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  bool ok() const { return !display_.empty(); }
  const std::string& name() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace skin_testing
