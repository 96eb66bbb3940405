// For the screenshot makers that show the main window: a listener on the compiled-in package
// service's loopback port that never answers, so the window's own package query waits (as for a
// slow service) instead of telling the player it failed.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>

#include "qeld_config.h"

namespace screenshot {

// Listens on the compiled-in package service's loopback port without ever answering; -1 when the
// port cannot be had.
inline int SilentPackageService() {
  const std::string url = QELD_PACKAGE_SERVICE_URL;
  const int port = std::stoi(url.substr(url.rfind(':') + 1));
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0) return -1;
  return fd;
}

}  // namespace screenshot
