// A network namespace of the test process's own, with its loopback up, for tests that use the
// launcher's fixed ports (the package service's compiled-in port, the game channel's port 66):
// nothing else on the machine then shares them. Needs root (CAP_SYS_ADMIN); call it before the
// process starts any thread, since only the calling thread and the threads it starts later move.
#pragma once

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace testing_support {

// False when the namespace could not be made (no right); the machine's network is used then.
inline bool EnterPrivateNetwork() {
  if (unshare(CLONE_NEWNET) != 0) return false;
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return false;
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags |= IFF_UP | IFF_RUNNING;
  up = up && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  close(fd);
  return up;
}

}  // namespace testing_support
