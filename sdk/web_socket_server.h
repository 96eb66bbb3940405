// The launcher's end of the game channel: a local WebSocket server that reports connections
// opening and closing and hands every message that arrives on the agreed resource path to its
// owner as narrow (UTF-8) text. It sends no messages of its own.
//
// Only the launcher's own user may use the channel: a connection from a program of another user
// of the machine is closed as soon as it is accepted, and a handshake on any resource but the
// agreed path is refused. Neither is reported to the owner.
//
// Threading: assign the callbacks before run(); run() blocks the calling thread, which runs every
// handler and callback, one at a time; stop() is safe from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace HobraSdk {

// How long a connection may keep the server waiting.
struct ChannelTimeouts {
  // A client that has not finished its handshake by then is let go.
  std::chrono::milliseconds handshake{std::chrono::seconds(5)};
  // A connection the server has heard nothing from (no message, no ping, no pong) for this long
  // is closed. Halfway through the silence the server pings the peer: a live client answers, as
  // every WebSocket client does by itself, so a quiet game keeps its connection.
  std::chrono::milliseconds idle{std::chrono::seconds(60)};
};

class WebSocketServer {
 public:
  // Messages larger than this are refused by the endpoint instead of being buffered.
  static constexpr std::size_t kMaxMessageSize = 1024 * 1024;
  // Connections served at once; more wait in the listen queue until one ends.
  static constexpr std::size_t kMaxConnections = 64;

  explicit WebSocketServer(ChannelTimeouts timeouts = {});
  ~WebSocketServer();
  WebSocketServer(const WebSocketServer&) = delete;
  WebSocketServer& operator=(const WebSocketServer&) = delete;

  // Listens on the port at the loopback addresses (127.0.0.1, and ::1 where the host has it)
  // and serves until stop(). When 127.0.0.1:port cannot be listened on (taken, or below 1024
  // without the right), it listens on a loopback port the system picks instead, and a debug line
  // names that port; when nothing can be listened on, it writes a debug line and returns at once.
  // Either way listenCallback learns the outcome before anything is served. When it ends, the
  // listening sockets are closed; a later run() listens anew and serves, connections left open
  // by an earlier run included.
  void run(std::uint16_t port, const std::string& path);
  // Ends run() without closing the open connections; no handler runs until a later run(). A
  // stop() while no run() is serving makes the next run() return as soon as it listens.
  void stop();

  std::function<void(const std::string& message)> messageCallback;
  std::function<void()> openCallback;
  std::function<void()> closeCallback;
  // Called once by run(): with the port it listens on, or with 0 when it could not listen. May be
  // empty.
  std::function<void(std::uint16_t port)> listenCallback;

 private:
  struct Endpoint;  // the websocketpp server endpoint and its listeners
  ChannelTimeouts timeouts_;
  std::unique_ptr<Endpoint> server_;
  std::string path_;
};

// The launcher's one channel server. It is built before main and never destroyed: the channel
// thread is detached and may still be leaving run() while the process exits.
extern WebSocketServer& gWebSocketServer;

}  // namespace HobraSdk
