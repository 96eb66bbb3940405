// SpawnedServer: a server program run as a child process on a loopback port, for the tests that
// need a real one (nginx, proxies). It counts as up once 127.0.0.1:<port> accepts a connection;
// stop() or the destructor ends it. Such programs cannot be asked for a port of their own choice,
// so the port comes from freeLoopbackPort(); when another process took it in between, start()
// sees the program end and says so, and the caller tries another port.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/http_test_server.h"

extern char** environ;

namespace testing_support {

inline bool AcceptsOnLoopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

class SpawnedServer {
 public:
  SpawnedServer() = default;
  ~SpawnedServer() { stop(); }
  SpawnedServer(const SpawnedServer&) = delete;
  SpawnedServer& operator=(const SpawnedServer&) = delete;

  // Runs argv (argv[0] looked up in PATH) and waits until the port accepts connections; false
  // when the program ended first (the port was taken, say) or did not come up within 30 s.
  bool start(std::vector<std::string> argv, int port) {
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    if (posix_spawnp(&pid_, args[0], nullptr, nullptr, args.data(), environ) != 0) {
      pid_ = -1;
      return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      if (AcceptsOnLoopback(port)) return true;
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stop();
    return false;
  }

  // Ends the program, dropping the connections it has: asked to end, then killed when it has not
  // ended within kStopPatience (a program that waits on its connections must not hold a test).
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + kStopPatience;
    while (::waitpid(pid_, &status, WNOHANG) != pid_) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
  }

  static constexpr std::chrono::seconds kStopPatience{10};

 private:
  pid_t pid_ = -1;
};

}  // namespace testing_support
