/*
 * Tests OwnerInSocketTable and FindPeerOwner. OwnerInSocketTable takes the text of a kernel TCP
 * socket table and returns the uid of the row whose local and remote ends both match.
 * FindPeerOwner names the user of the process at the other end of an accepted socket, giving a
 * PeerOwner with an optional uid and a failure text. The table test uses fixed text; the live
 * tests connect through a loopback Listener and expect the current effective uid. When run as
 * root, a child switched to uid 65534 is expected instead.
 */
#include "sdk/peer_owner.h"

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace {

using HobraSdk::TcpEnd;

TcpEnd v4(const char* address, std::uint16_t port) {
  TcpEnd end{AF_INET, {}, port};
  ::inet_pton(AF_INET, address, end.address.data());
  return end;
}

TcpEnd v6(const char* address, std::uint16_t port) {
  // Same as v4, but inet_pton writes sixteen address bytes for AF_INET6.
  TcpEnd end{AF_INET6, {}, port};
  ::inet_pton(AF_INET6, address, end.address.data());
  return end;
}

// Rows as the kernel writes them on a little-endian machine: 127.0.0.1 is 0100007F, ::1 is
// 00000000000000000000000001000000, and ports are hex (0x3039 = 12345, 0xD431 = 54321).
const char* kTcp =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0100007F:3039 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 100 1 0 100 0 0 10 0\n"
    "   1: 0100007F:3039 0100007F:D431 01 00000000:00000000 00:00000000 00000000     0        0 101 1 0 20 4 30 10 -1\n"
    "   2: 0100007F:D431 0100007F:3039 01 00000000:00000000 00:00000000 00000000 65534        0 102 1 0 20 4 30 10 -1\n"
    "   3: 0200007F:D431 0100007F:3039 01 00000000:00000000 00:00000000 00000000  1000        0 103 1 0 20 4 30 10 -1\n"
    "   4: broken row\n";
const char* kTcp6 =
    "  sl  local_address                         remote_address                        st tx_queue rx_queue tr "
    "tm->when "
    "retrnsmt   uid  timeout inode\n"
    "   0: 00000000000000000000000001000000:D431 00000000000000000000000001000000:3039 01 00000000:00000000 "
    "00:00000000 "
    "00000000  1000        0 200 1 0 20 4 30 10 -1\n";

TEST(OwnerInSocketTable, FindsTheRowOfExactlyThatConnection) {
  // The table text encodes addresses in little-endian order, so on a big-endian machine the
  // expected rows would not match.
  if (htonl(1) == 1) GTEST_SKIP() << "the table text here is a little-endian machine's";
  // Rows 1 and 2 hold the same two ends swapped, with different uids, so a match must compare both
  // local and remote. The listener row's remote end is all zeros with port 0, and the broken row
  // must be skipped without harm.
  struct Case {
    const char* table;
    TcpEnd local, remote;
    std::optional<uid_t> owner;
    const char* what;
  } cases[] = {
      {kTcp, v4("127.0.0.1", 54321), v4("127.0.0.1", 12345), 65534, "the peer's socket"},
      {kTcp, v4("127.0.0.1", 12345), v4("127.0.0.1", 54321), 0, "our own end of it"},
      {kTcp, v4("127.0.0.2", 54321), v4("127.0.0.1", 12345), 1000, "the same port on another loopback address"},
      {kTcp, v4("127.0.0.3", 54321), v4("127.0.0.1", 12345), std::nullopt, "no such local address"},
      {kTcp, v4("127.0.0.1", 54322), v4("127.0.0.1", 12345), std::nullopt, "no such local port"},
      {kTcp, v4("127.0.0.1", 54321), v4("127.0.0.1", 12346), std::nullopt, "no such remote port"},
      {kTcp, v4("127.0.0.1", 12345), v4("0.0.0.0", 0), 0, "the listener"},
      {kTcp6, v6("::1", 54321), v6("::1", 12345), 1000, "IPv6"},
      {kTcp6, v6("::2", 54321), v6("::1", 12345), std::nullopt, "another IPv6 address"},
      {"", v4("127.0.0.1", 54321), v4("127.0.0.1", 12345), std::nullopt, "an empty table"},
  };
  for (const Case& c : cases) EXPECT_EQ(HobraSdk::OwnerInSocketTable(c.table, c.local, c.remote), c.owner) << c.what;
}

// A TCP listener on 127.0.0.1 and a port the system picks.
struct Listener {
  // Set before the constructor body runs; binding to port 0 picks a free port, and getsockname
  // writes it back into address, which connectTo then uses.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  Listener() {
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(fd, 8), 0);
    EXPECT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
  }
  ~Listener() { ::close(fd); }
};

// Returns -1 after closing the socket when the connection fails, so callers only check the sign.
int connectTo(const sockaddr_in& address) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST(FindPeerOwner, NamesTheUserOfALocalClient) {
  Listener listener;
  const int client = connectTo(listener.address);
  ASSERT_GE(client, 0);
  const int accepted = ::accept(listener.fd, nullptr, nullptr);
  ASSERT_GE(accepted, 0);
  // Queried on the server's accepted end, whose peer is the client socket this process owns.
  const HobraSdk::PeerOwner owner = HobraSdk::FindPeerOwner(accepted);
  EXPECT_EQ(owner.uid, ::geteuid()) << owner.failure;

  // The kernel's table says the same for that connection, in the format it really writes.
  std::ifstream file("/proc/net/tcp");
  std::ostringstream table;
  table << file.rdbuf();
  sockaddr_in clientAddress{};
  socklen_t length = sizeof clientAddress;
  ASSERT_EQ(::getsockname(client, reinterpret_cast<sockaddr*>(&clientAddress), &length), 0);
  TcpEnd peer{AF_INET, {}, ntohs(clientAddress.sin_port)}, ours{AF_INET, {}, ntohs(listener.address.sin_port)};
  std::memcpy(peer.address.data(), &clientAddress.sin_addr, 4);
  std::memcpy(ours.address.data(), &listener.address.sin_addr, 4);
  // The client's row has the client's end as local and the listener as remote, hence peer before
  // ours.
  EXPECT_EQ(HobraSdk::OwnerInSocketTable(table.str(), peer, ours), ::geteuid());
  ::close(accepted);
  ::close(client);
}

// The client is a process of another user: its user is named, not ours.
TEST(FindPeerOwner, NamesAnotherUsersClient) {
  // Switching a child to another user needs root.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can start a process as another user";
  Listener listener;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {  // as nobody: connects, says so, and holds the connection until the pipe closes
    ::close(ready[0]);
    gid_t none[] = {65534};
    // Groups go before the uid, because after setuid the child could no longer change them; exit
    // codes 2 and 3 tell the two failures apart.
    if (::setgroups(1, none) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(2);
    const int fd = connectTo(listener.address);
    if (fd < 0 || ::write(ready[1], "c", 1) != 1) _exit(3);
    ::pause();
    _exit(0);
  }
  ::close(ready[1]);
  char connected;
  // The parent closed its write end, so if the child exits without writing, read returns 0 and the
  // assertion fails instead of hanging.
  ASSERT_EQ(::read(ready[0], &connected, 1), 1) << "the child could not connect";
  const int accepted = ::accept(listener.fd, nullptr, nullptr);
  ASSERT_GE(accepted, 0);
  const HobraSdk::PeerOwner owner = HobraSdk::FindPeerOwner(accepted);
  EXPECT_EQ(owner.uid, uid_t{65534}) << owner.failure;
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(accepted);
  ::close(ready[0]);
}

TEST(FindPeerOwner, SaysWhyWhenThereIsNoPeer) {
  // Never connected, so there is no peer address to look up and the result carries only a failure
  // text.
  const int unconnected = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const HobraSdk::PeerOwner owner = HobraSdk::FindPeerOwner(unconnected);
  EXPECT_FALSE(owner.uid);
  EXPECT_EQ(owner.failure.rfind("no peer address: ", 0), 0u) << owner.failure;
  ::close(unconnected);
}

}  // namespace
