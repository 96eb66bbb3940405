#include "sdk/web_socket_server.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include <asio/steady_timer.hpp>

#include <websocketpp/config/asio_no_tls.hpp>
#include <websocketpp/logger/stub.hpp>
#include <websocketpp/server.hpp>

#include "platform/codepage/codepage.h"
#include "platform/kernel/debug_output.h"
#include "sdk/debug_output_logger.h"
#include "sdk/loopback_origin.h"
#include "sdk/peer_owner.h"

namespace HobraSdk {
namespace {

using Clock = std::chrono::steady_clock;

// What each connection keeps for the idle watch.
struct IdleWatch {
  Clock::time_point lastHeard;  // the last frame from the peer, or the opening
  bool pinged = false;          // a ping has gone out since then
  std::shared_ptr<asio::steady_timer> timer;
};

// Plain asio transport. Errors go to the debug output; the access log (a line per frame) is not
// kept.
struct ChannelConfig : websocketpp::config::asio {
  using type = ChannelConfig;
  using base = websocketpp::config::asio;
  using connection_base = IdleWatch;
  using elog_type = DebugOutputLogger<websocketpp::log::elevel>;
  using alog_type = websocketpp::log::stub;
  struct transport_config : base::transport_config {
    using elog_type = type::elog_type;
    using alog_type = type::alog_type;
  };
  using transport_type = websocketpp::transport::asio::endpoint<transport_config>;
};

using Server = websocketpp::server<ChannelConfig>;
using asio::ip::tcp;

// Each byte as two upper-case hex digits and a space: 01 AB -> "01 AB ".
std::string hexText(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 3);
  for (unsigned char byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
    text += ' ';
  }
  return text;
}

// After a failed accept a listener waits this long, doubled after each further failure up to the
// longest pause.
constexpr std::chrono::milliseconds kFirstAcceptPause{50};
constexpr std::chrono::milliseconds kLongestAcceptPause{2000};

// The game (a child process) must not inherit the channel's sockets: a listener kept open by it
// would hold the port after the launcher has ended.
void closeOnExec(int fd) { ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC); }

}  // namespace

struct WebSocketServer::Endpoint {
  // One listening socket and the pause before it tries again after a failed accept.
  struct Listener {
    explicit Listener(asio::io_service& service) : acceptor(service), retry(service) {}
    tcp::acceptor acceptor;
    asio::steady_timer retry;
    std::chrono::milliseconds pause{0};
  };

  explicit Endpoint(WebSocketServer& owner);

  std::uint16_t listen(std::uint16_t port);
  std::uint16_t listenOnLoopback(std::uint16_t port);
  std::uint16_t listenOn(const tcp::endpoint& address);
  void accept(Listener& listener);
  void acceptAfterPause(Listener& listener, const std::error_code& error);
  void connectionEnded();
  void stopListening();

  bool acceptedFromOwnUser(tcp::socket& socket);
  bool validate(websocketpp::connection_hdl hdl);
  void heard(websocketpp::connection_hdl hdl);
  void watchIdle(websocketpp::connection_hdl hdl);
  void on_open(websocketpp::connection_hdl hdl);
  void on_close(websocketpp::connection_hdl hdl);
  void on_msg_handler(websocketpp::connection_hdl hdl, Server::message_ptr msg);

  WebSocketServer& owner;
  Server ws;
  std::vector<std::unique_ptr<Listener>> listeners;
  // Closed listeners of runs that have ended: handlers queued for them may still name them.
  std::vector<std::unique_ptr<Listener>> closedListeners;
  std::size_t connections = 0;            // accepted and not yet ended
  std::vector<Listener*> waitingForRoom;  // listeners that stopped accepting at the limit
};

WebSocketServer::Endpoint::Endpoint(WebSocketServer& owner) : owner(owner) {
  ws.set_error_channels(websocketpp::log::elevel::all);
  std::error_code ec;
  ws.init_asio(ec);  // the endpoint creates and owns its I/O service
  if (ec) OutputDebugStringA(("WebSocketServer init failed: " + ec.message()).c_str());
  ws.set_max_message_size(kMaxMessageSize);
  ws.set_open_handshake_timeout(owner.timeouts_.handshake.count());
  ws.set_validate_handler([this](websocketpp::connection_hdl hdl) { return validate(hdl); });
  ws.set_message_handler(
      [this](websocketpp::connection_hdl hdl, Server::message_ptr msg) { on_msg_handler(hdl, msg); });
  ws.set_open_handler([this](websocketpp::connection_hdl hdl) { on_open(hdl); });
  ws.set_close_handler([this](websocketpp::connection_hdl hdl) { on_close(hdl); });
  ws.set_ping_handler([this](websocketpp::connection_hdl hdl, std::string) {
    heard(hdl);
    return true;  // answered with a pong
  });
  ws.set_pong_handler([this](websocketpp::connection_hdl hdl, std::string) { heard(hdl); });
}

// The port listened on, or 0. An ordinary user may not listen below 1024, and another program
// may hold the port: then a port the system picks serves as well, since the owner hands the
// game the address actually listened on.
std::uint16_t WebSocketServer::Endpoint::listen(std::uint16_t port) {
  if (std::uint16_t listened = listenOnLoopback(port)) return listened;
  if (port == 0) return 0;
  std::uint16_t fallback = listenOnLoopback(0);
  if (fallback)
    OutputDebugStringA(("WebSocketServer listens on 127.0.0.1:" + std::to_string(fallback) + " instead").c_str());
  return fallback;
}

std::uint16_t WebSocketServer::Endpoint::listenOnLoopback(std::uint16_t port) {
  // 127.0.0.1 is the address the game is given, so the channel cannot work without it; ::1 only
  // serves IPv6 clients and may be missing on a host without IPv6.
  std::uint16_t listened = listenOn({asio::ip::address_v4::loopback(), port});
  if (listened) listenOn({asio::ip::address_v6::loopback(), listened});
  return listened;
}

std::uint16_t WebSocketServer::Endpoint::listenOn(const tcp::endpoint& address) {
  auto listener = std::make_unique<Listener>(ws.get_io_service());
  tcp::acceptor& acceptor = listener->acceptor;
  std::error_code ec;
  acceptor.open(address.protocol(), ec);
  if (!ec) closeOnExec(acceptor.native_handle());
  // Here address reuse only lets the port be bound while connections of an ended launcher linger
  // (TIME_WAIT); a port that another socket listens on is still refused.
  if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor.bind(address, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  const std::uint16_t listened = ec ? 0 : acceptor.local_endpoint(ec).port();
  if (ec) {
    std::ostringstream line;
    line << "WebSocketServer cannot listen on " << address << ": " << ec.message();
    OutputDebugStringA(line.str().c_str());
    return 0;
  }
  accept(*listener);
  listeners.push_back(std::move(listener));
  return listened;
}

// The endpoint's own accept loop serves a single acceptor, so each loopback listener hands its
// sockets to the endpoint the same way: a fresh connection, accepted into, then started. At the
// connection limit a listener stops until a connection ends; what arrives meanwhile waits in the
// listen queue.
void WebSocketServer::Endpoint::accept(Listener& listener) {
  if (connections >= kMaxConnections) {
    waitingForRoom.push_back(&listener);
    return;
  }
  Server::connection_ptr con = ws.get_connection();
  if (!con) return;
  listener.acceptor.async_accept(con->get_raw_socket(), [this, &listener, con](const std::error_code& accepted) {
    // A listener closed when its run ended serves nothing more, whatever it accepted meanwhile.
    const std::error_code ec = listener.acceptor.is_open() ? accepted : asio::error::operation_aborted;
    if (ec) {
      con->terminate(ec);
      if (ec != asio::error::operation_aborted) acceptAfterPause(listener, ec);
      return;
    }
    listener.pause = {};
    if (!acceptedFromOwnUser(con->get_raw_socket())) {
      accept(listener);
      return;
    }
    ++connections;
    con->set_termination_handler([this](Server::connection_ptr) { connectionEnded(); });
    closeOnExec(con->get_raw_socket().native_handle());
    con->start();
    accept(listener);
  });
}

// A failed accept (no descriptor left, say) would fail again at once: the listener waits, longer
// after each failure in a row, so that it neither spins nor floods the debug output.
void WebSocketServer::Endpoint::acceptAfterPause(Listener& listener, const std::error_code& error) {
  OutputDebugStringA(("WebSocketServer accept failed: " + error.message()).c_str());
  listener.pause = std::clamp(listener.pause * 2, kFirstAcceptPause, kLongestAcceptPause);
  listener.retry.expires_after(listener.pause);
  listener.retry.async_wait([this, &listener](const std::error_code& ec) {
    if (!ec && listener.acceptor.is_open()) accept(listener);
  });
}

void WebSocketServer::Endpoint::connectionEnded() {
  --connections;
  for (Listener* listener : std::exchange(waitingForRoom, {})) accept(*listener);
}

// Once run() has ended: the port is given back, and the I/O service may run again for the next
// run(). Nothing runs here: what the closing cancels waits in the service, and finds its
// listener closed when a later run() serves it.
void WebSocketServer::Endpoint::stopListening() {
  std::error_code ignored;
  for (auto& listener : listeners) {
    listener->acceptor.close(ignored);
    listener->retry.cancel();
    closedListeners.push_back(std::move(listener));
  }
  listeners.clear();
  waitingForRoom.clear();
  ws.get_io_service().restart();
}

// Another user of the machine can reach a loopback port as well, and learn it from the game's
// command line: the kernel names the user whose socket connected, and only the launcher's own is
// served. The socket of anyone else is closed before a byte of it is read; so is one whose owner
// cannot be learned.
bool WebSocketServer::Endpoint::acceptedFromOwnUser(tcp::socket& socket) {
  const PeerOwner owner = FindPeerOwner(socket.native_handle());
  if (owner.uid == ::geteuid()) return true;
  std::error_code ec;
  std::ostringstream line;
  line << "WebSocketServer refused peer " << socket.remote_endpoint(ec) << ": ";
  if (owner.uid)
    line << "user " << *owner.uid << ", not " << ::geteuid();
  else
    line << "owner unknown (" << owner.failure << ")";
  OutputDebugStringA(line.str().c_str());
  socket.close(ec);
  return false;
}

// A page in the player's browser must not drive the channel: browsers name the page's origin in
// the handshake, native clients send none. Only the channel's own resource is served.
bool WebSocketServer::Endpoint::validate(websocketpp::connection_hdl hdl) {
  Server::connection_ptr con = ws.get_con_from_hdl(hdl);
  const std::string& origin = con->get_request_header("Origin");
  if (!origin.empty() && !IsLoopbackOrigin(origin)) {
    OutputDebugStringA(("WebSocketServer refused origin: " + origin).c_str());
    con->set_status(websocketpp::http::status_code::forbidden);
    return false;
  }
  if (con->get_resource() != owner.path_) {
    OutputDebugStringA(("WebSocketServer refused resource: " + con->get_resource()).c_str());
    con->set_status(websocketpp::http::status_code::not_found);
    return false;
  }
  return true;
}

void WebSocketServer::Endpoint::heard(websocketpp::connection_hdl hdl) {
  std::error_code ec;
  if (Server::connection_ptr con = ws.get_con_from_hdl(hdl, ec)) {
    con->lastHeard = Clock::now();
    con->pinged = false;
  }
}

// Wakes at half the idle limit after the last frame heard: pings a peer that has been silent that
// long, and closes the connection of one still silent at the full limit. A connection the server
// cannot reach otherwise would hold one of its places for good.
void WebSocketServer::Endpoint::watchIdle(websocketpp::connection_hdl hdl) {
  std::error_code ec;
  Server::connection_ptr con = ws.get_con_from_hdl(hdl, ec);
  if (!con || con->get_state() != websocketpp::session::state::open) return;
  const auto limit = owner.timeouts_.idle;
  const auto silence = Clock::now() - con->lastHeard;
  if (silence >= limit) {
    OutputDebugStringA(
        ("WebSocketServer closes a connection silent for " + std::to_string(limit.count()) + " ms").c_str());
    con->close(websocketpp::close::status::policy_violation, "idle", ec);
    return;
  }
  if (silence >= limit / 2 && !con->pinged) {
    con->ping("", ec);
    con->pinged = true;
  }
  const auto wake = con->lastHeard + (con->pinged ? limit : limit / 2);
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - Clock::now());
  con->timer = con->set_timer(std::max<long>(wait.count(), 1), [this, hdl](const std::error_code& cancelled) {
    if (!cancelled) watchIdle(hdl);
  });
}

void WebSocketServer::Endpoint::on_open(websocketpp::connection_hdl hdl) {
  OutputDebugStringA("on_open~~~");
  heard(hdl);
  watchIdle(hdl);
  if (owner.openCallback) owner.openCallback();
}

void WebSocketServer::Endpoint::on_close(websocketpp::connection_hdl hdl) {
  OutputDebugStringA("on_close~~~");
  std::error_code ec;
  if (Server::connection_ptr con = ws.get_con_from_hdl(hdl, ec); con && con->timer) con->timer->cancel();
  if (owner.closeCallback) owner.closeCallback();
}

void WebSocketServer::Endpoint::on_msg_handler(websocketpp::connection_hdl hdl, Server::message_ptr msg) {
  heard(hdl);
  const std::string& payload = msg->get_payload();
  OutputDebugStringA(("on_msg_handler, msg->get_payload():" + payload).c_str());
  const std::string& resource = ws.get_con_from_hdl(hdl)->get_resource();

  std::string text;
  if (msg->get_opcode() == websocketpp::frame::opcode::text) {
    // Into the launcher's narrow code page; a character without a form there is replaced, so
    // no text can fail the conversion.
    text = platform::ToCodePage(CP_ACP, platform::FromUtf8(payload));
    OutputDebugStringA(("on_msg_handler, message:" + text).c_str());
  } else {
    text = hexText(payload);
  }
  if (resource == owner.path_ && owner.messageCallback) owner.messageCallback(text);
}

WebSocketServer::WebSocketServer(ChannelTimeouts timeouts)
    : timeouts_(timeouts), server_(std::make_unique<Endpoint>(*this)) {}

WebSocketServer::~WebSocketServer() = default;

void WebSocketServer::run(std::uint16_t port, const std::string& path) {
  OutputDebugStringA("WebSocketServer run~~~");
  path_ = path;
  const std::uint16_t listened = server_->listen(port);
  if (listenCallback) listenCallback(listened);
  if (!listened) return;
  server_->ws.run();
  server_->stopListening();
}

void WebSocketServer::stop() { server_->ws.stop(); }

WebSocketServer& gWebSocketServer = *new WebSocketServer;

}  // namespace HobraSdk
