/*
 * Finds the user id that owns the other end of a TCP connection made on this machine.
 * FindPeerOwner reads the connected socket's peer and local addresses, turns each into a TcpEnd,
 * and asks the kernel for the socket whose addresses are those two mirrored. It tries one
 * inet_diag query over netlink first, then scans the /proc TCP table through OwnerInSocketTable.
 * When both fail, the two failure texts are joined.
 */
#include "sdk/peer_owner.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace HobraSdk {
namespace {

std::string errnoText(int error) { return std::system_category().message(error); }

// Copies the address in network byte order and the port in host order; any family but IPv4 and
// IPv6 gives nothing.
std::optional<TcpEnd> endOf(const sockaddr_storage& address) {
  TcpEnd end;
  end.family = address.ss_family;
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    std::memcpy(end.address.data(), &v4.sin_addr, 4);
    end.port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    std::memcpy(end.address.data(), &v6.sin6_addr, 16);
    end.port = ntohs(v6.sin6_port);
    // An IPv4 peer of a dual-stack socket: its own socket is an IPv4 one.
    if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr)) {
      end.family = AF_INET;
      // A mapped address ::ffff:a.b.c.d holds the IPv4 bytes at offsets 12 to 15; moving them to
      // the front and zeroing the rest gives the AF_INET layout of TcpEnd.
      std::memmove(end.address.data(), end.address.data() + 12, 4);
      std::memset(end.address.data() + 4, 0, 12);
    }
  } else {
    return std::nullopt;
  }
  return end;
}

// A file descriptor closed when the object dies.
struct Descriptor {
  int fd;
  // A negative fd, left by a failed socket(), is not closed.
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

PeerOwner byDiagnostics(const TcpEnd& peer, const TcpEnd& ours) {
  Descriptor netlink{::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)};
  if (netlink.fd < 0) return {std::nullopt, "no netlink socket: " + errnoText(errno)};
  // The kernel answers at once; the bound only keeps the caller's thread from waiting for good.
  const timeval patience{1, 0};
  ::setsockopt(netlink.fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } query{};
  query.header.nlmsg_len = sizeof query;
  query.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  query.header.nlmsg_flags = NLM_F_REQUEST;
  query.request.sdiag_family = static_cast<std::uint8_t>(peer.family);
  query.request.sdiag_protocol = IPPROTO_TCP;
  // Every TCP state is accepted, so the match rests on addresses and ports alone.
  query.request.idiag_states = ~0u;
  // The socket asked for is the peer's: its source is the peer's end, its destination ours.
  query.request.id.idiag_sport = htons(peer.port);
  query.request.id.idiag_dport = htons(ours.port);
  std::memcpy(query.request.id.idiag_src, peer.address.data(), sizeof query.request.id.idiag_src);
  std::memcpy(query.request.id.idiag_dst, ours.address.data(), sizeof query.request.id.idiag_dst);
  // With no cookie known, the kernel matches by addresses and ports.
  query.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  query.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(netlink.fd, &query, sizeof query, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
    return {std::nullopt, "socket diagnostics refused: " + errnoText(errno)};

  // Aligned so that the buffer can be read as netlink headers.
  alignas(nlmsghdr) char answer[8192];
  ssize_t length;
  do length = ::recv(netlink.fd, answer, sizeof answer, 0);
  while (length < 0 && errno == EINTR);
  if (length < 0) return {std::nullopt, "no socket diagnostics: " + errnoText(errno)};
  auto* reply = reinterpret_cast<nlmsghdr*>(answer);
  int left = static_cast<int>(length);
  // NLMSG_OK stops at a truncated message, so a short answer falls through to the failure below.
  for (; NLMSG_OK(reply, left); reply = NLMSG_NEXT(reply, left)) {
    if (reply->nlmsg_type == NLMSG_ERROR) {
      const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(reply));
      // The kernel reports a negative errno; it is negated for the text.
      return {std::nullopt, "socket diagnostics: " + errnoText(-error->error)};
    }
    // Only a reply long enough for an inet_diag_msg is read, and its idiag_uid is the owner.
    if (reply->nlmsg_type == SOCK_DIAG_BY_FAMILY && reply->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg)))
      return {static_cast<const inet_diag_msg*>(NLMSG_DATA(reply))->idiag_uid, {}};
  }
  return {std::nullopt, "socket diagnostics gave no answer"};
}

PeerOwner bySocketTable(const TcpEnd& peer, const TcpEnd& ours) {
  // An IPv4 end reads tcp and any other family reads tcp6; FindPeerOwner only passes AF_INET or
  // AF_INET6.
  const char* path = peer.family == AF_INET ? "/proc/net/tcp" : "/proc/net/tcp6";
  std::ifstream file(path);
  if (!file) return {std::nullopt, std::string("cannot read ") + path};
  std::ostringstream table;
  table << file.rdbuf();
  // The peer's own row has the peer's end as its local address and ours as its remote one.
  if (std::optional<uid_t> uid = OwnerInSocketTable(table.str(), peer, ours)) return {uid, {}};
  return {std::nullopt, std::string("no socket of the peer in ") + path};
}

// An address and port as the kernel's tables write them: the address in 32-bit words, each in
// host byte order as eight hex digits, then ":" and the port as four.
std::string tableText(const TcpEnd& end) {
  const int words = end.family == AF_INET ? 1 : 4;
  std::string text;
  // Nine bytes hold eight hex digits or ":" and four, plus the terminating NUL.
  char part[9];
  for (int i = 0; i < words; ++i) {
    std::uint32_t word;
    std::memcpy(&word, end.address.data() + 4 * i, 4);
    std::snprintf(part, sizeof part, "%08X", word);
    text += part;
  }
  std::snprintf(part, sizeof part, ":%04X", end.port);
  return text + part;
}

}  // namespace

std::optional<uid_t> OwnerInSocketTable(std::string_view table, const TcpEnd& local, const TcpEnd& remote) {
  const std::string localText = tableText(local), remoteText = tableText(remote);
  std::istringstream rows{std::string(table)};
  std::string row;
  while (std::getline(rows, row)) {
    // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid ...
    std::istringstream fields(row);
    std::string slot, rowLocal, rowRemote, state, queues, timer, retransmits;
    unsigned long uid;
    // Rows that do not parse up to the uid column, such as the heading line, are skipped.
    if (!(fields >> slot >> rowLocal >> rowRemote >> state >> queues >> timer >> retransmits >> uid)) continue;
    // The first matching row wins.
    if (rowLocal == localText && rowRemote == remoteText) return static_cast<uid_t>(uid);
  }
  return std::nullopt;
}

PeerOwner FindPeerOwner(int fd) {
  sockaddr_storage peerAddress{}, ourAddress{};
  socklen_t peerLength = sizeof peerAddress, ourLength = sizeof ourAddress;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peerAddress), &peerLength) != 0)
    return {std::nullopt, "no peer address: " + errnoText(errno)};
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&ourAddress), &ourLength) != 0)
    return {std::nullopt, "no local address: " + errnoText(errno)};
  const std::optional<TcpEnd> peer = endOf(peerAddress), ours = endOf(ourAddress);
  // Families differ only when one side is IPv6 and the other a plain or mapped IPv4 address; such
  // ends cannot be matched in one table.
  if (!peer || !ours || peer->family != ours->family) return {std::nullopt, "not a TCP connection"};
  PeerOwner owner = byDiagnostics(*peer, *ours);
  if (owner.uid) return owner;
  // Without socket diagnostics (a kernel built without them, say) the table says the same.
  PeerOwner fromTable = bySocketTable(*peer, *ours);
  if (fromTable.uid) return fromTable;
  // Both reasons are kept, since either lookup could be the one expected to work.
  return {std::nullopt, owner.failure + "; " + fromTable.failure};
}

}  // namespace HobraSdk
