// Who owns the other end of a TCP connection made on this machine: the kernel's socket table
// knows the user of every local socket, so a server on a loopback address can tell the user of
// the program that connected to it. Thread-safe (no shared state).
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace HobraSdk {

// One end of a TCP connection.
struct TcpEnd {
  int family = 0;                          // AF_INET or AF_INET6
  std::array<std::uint8_t, 16> address{};  // network byte order; the first 4 bytes for AF_INET
  std::uint16_t port = 0;                  // host byte order
};

// The user owning the peer of a connected socket, or why it could not be learned.
struct PeerOwner {
  std::optional<uid_t> uid;
  std::string failure;  // set when uid is empty
};

// Looks up the socket whose own address is the peer's and whose remote address is ours (both
// from the connected socket `fd`): first by an exact inet_diag query over netlink, else in
// /proc/net/tcp or /proc/net/tcp6. A peer that is not on this machine has no such socket.
PeerOwner FindPeerOwner(int fd);

// The "uid" column of the row of a /proc/net/tcp or /proc/net/tcp6 table whose local address is
// `local` and whose remote address is `remote`; nothing when no row matches.
std::optional<uid_t> OwnerInSocketTable(std::string_view table, const TcpEnd& local, const TcpEnd& remote);

}  // namespace HobraSdk
