// Raw traffic into the game channel's WebSocket server: any local program can connect to it. Each
// input is what one client sends (handshake, frames, anything) before it stops sending; the server
// must answer, let the client go, and go on serving the next one.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>

#include "app/lib/channel_message.h"
#include "fuzz/support/fuzz_support.h"
#include "sdk/web_socket_server.h"

namespace {

std::uint16_t port = 0;
std::atomic<bool> serving = false;

// A loopback port nothing listens on now.
std::uint16_t FreePort() {
  const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    fuzz::Fail("no free loopback port");
  ::close(probe);
  return ntohs(address.sin_port);
}

int Connect() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  const timeval timeout{10, 0};  // far beyond any answer; libFuzzer's own timeout reports a hang
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Silence();
  HobraSdk::WebSocketServer& server = *new HobraSdk::WebSocketServer;  // serves until the process ends
  server.messageCallback = [](const std::string& message) { app::ParseChannelMessage(message); };
  port = FreePort();
  std::thread([&server] {
    serving = true;
    server.run(port, "/game");
    serving = false;
  }).detach();
  for (int attempt = 0; attempt < 500; ++attempt) {
    if (const int fd = Connect(); fd >= 0) {
      ::close(fd);
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  fuzz::Fail("the channel server does not listen");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = Connect();
  fuzz::Check(fd >= 0 && serving, "the channel server stopped accepting");
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL);
    if (n <= 0) break;  // the server may close the connection before it has read everything
    done += static_cast<std::size_t>(n);
  }
  ::shutdown(fd, SHUT_WR);
  // The server answers what it got and closes the connection once it sees the client's end.
  char answer[4096];
  ssize_t n;
  while ((n = ::recv(fd, answer, sizeof answer, 0)) > 0 || (n < 0 && errno == EINTR)) {
  }
  const bool closed = n == 0 || errno == ECONNRESET;
  ::close(fd);
  fuzz::Check(closed, "the channel server kept a finished client waiting");
  return 0;
}
