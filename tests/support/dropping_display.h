// Displays with no X server behind them, for tests of what happens without one: a display number
// nobody serves, and a "server" that accepts every connection and closes it at once (as a server
// does while it resets), counting the connections.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

namespace testing_support {

// A display number with no server behind it (no socket, no lock file).
inline int UnusedDisplayNumber() {
  namespace fs = std::filesystem;
  for (int n = 150; n < 999; ++n)
    if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) && !fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
      return n;
  return -1;
}

class DroppingDisplay {
 public:
  DroppingDisplay() : number_(UnusedDisplayNumber()), path_("/tmp/.X11-unix/X" + std::to_string(number_)) {
    std::filesystem::create_directories(path_.parent_path());
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path_.string().copy(address.sun_path, sizeof address.sun_path - 1);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd_, 8) != 0) return;
    thread_ = std::thread([this] {
      while (!stop_) {
        const int client = accept(fd_, nullptr, nullptr);
        if (client < 0) continue;
        ++connections_;  // counted before the client can see the end of the connection
        close(client);
      }
    });
  }
  ~DroppingDisplay() {
    stop_ = true;
    shutdown(fd_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    close(fd_);
    std::filesystem::remove(path_);
  }
  DroppingDisplay(const DroppingDisplay&) = delete;
  DroppingDisplay& operator=(const DroppingDisplay&) = delete;

  std::string display() const { return ":" + std::to_string(number_); }
  // The connections accepted so far.
  int connections() const { return connections_; }

 private:
  int number_;
  std::filesystem::path path_;
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

}  // namespace testing_support
