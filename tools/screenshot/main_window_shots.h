// For the screenshot makers that show the main window: the window as the entry shows it, with a
// listener on the compiled-in package service's loopback port that never answers, so the window's
// own package query waits (as for a slow service) instead of telling the player it failed.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <string>

#include "app/qeld_game_launcher_vantu.h"
#include "platform/kernel/module.h"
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

// For a maker whose one argument is the pictures' folder: checks the arguments, keeps the package
// query waiting and shows the main window, which lives until the process ends (as in the
// launcher). nullptr after saying why on standard error, with the code to end with in exitCode.
inline QeldGameLauncherVantu* ShowMainWindowForShots(int argc, char** argv, std::string& folder, int& exitCode) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    exitCode = 2;
    return nullptr;
  }
  folder = argv[1];
  if (SilentPackageService() < 0) {
    std::fprintf(stderr, "the package service's port is taken: run in a network namespace of its own\n");
    exitCode = 1;
    return nullptr;
  }
  SkinUI::CWindowManagerUI::SetInstance(GetModuleHandleW(nullptr));
  auto* launcher = new QeldGameLauncherVantu;
  launcher->Create(nullptr, L"QeldGameLauncherVantu", WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, 0);
  launcher->CenterWindow();
  ShowWindow(launcher->GetHWND(), SW_SHOW);
  return launcher;
}

}  // namespace screenshot
