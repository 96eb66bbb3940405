#include "sdk/web_socket_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_no_tls_client.hpp>

#include "platform/kernel/debug_output.h"

namespace {

using namespace std::chrono_literals;
using Client = websocketpp::client<websocketpp::config::asio_client>;
using websocketpp::frame::opcode::binary;
using websocketpp::frame::opcode::text;
using Lines = std::vector<std::string>;

constexpr auto kTimeout = 20s;
const std::string kPath = "/qeld/vantu";

// A socket descriptor, closed when the object dies.
struct Fd {
  int fd;
  explicit Fd(int fd) : fd(fd) {}
  Fd(Fd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  Fd& operator=(Fd&&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

enum class AddressReuse { Off, On };

// Binds a TCP socket of the family to the loopback address and port; returns it (fd < 0 on failure).
Fd bindLoopback(int family, std::uint16_t port, AddressReuse reuse = AddressReuse::Off) {
  Fd s(::socket(family, SOCK_STREAM, 0));
  int on = reuse == AddressReuse::On ? 1 : 0;
  ::setsockopt(s.fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  sockaddr_storage address{};
  socklen_t length;
  if (family == AF_INET) {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    length = sizeof(sockaddr_in);
  } else {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    v6->sin6_addr = in6addr_loopback;
    length = sizeof(sockaddr_in6);
  }
  if (::bind(s.fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    ::close(s.fd);
    s.fd = -1;
  }
  return s;
}

std::uint16_t localPort(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof(address);
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  return 0;
}

// A port that is free on both loopback addresses right now.
bool hostHasIpv6Loopback() { return bindLoopback(AF_INET6, 0).fd >= 0; }

std::uint16_t freePort() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    Fd v4 = bindLoopback(AF_INET, 0);
    std::uint16_t port = localPort(v4.fd);
    if (port != 0 && (!hostHasIpv6Loopback() || bindLoopback(AF_INET6, port).fd >= 0)) return port;
  }
  ADD_FAILURE() << "no free port";
  return 0;
}

bool connectsTo(const sockaddr* address, socklen_t length) {
  Fd s(::socket(address->sa_family, SOCK_STREAM, 0));
  return ::connect(s.fd, address, length) == 0;
}

bool connectsToLoopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return connectsTo(reinterpret_cast<sockaddr*>(&address), sizeof(address));
}

// What the server reported to its owner, and a way to wait for it.
class Recorder {
 public:
  struct Events {
    int opens = 0;
    int closes = 0;
    std::vector<std::string> messages;
  };

  void attach(HobraSdk::WebSocketServer& server) {
    server.openCallback = [this] { update([](Events& e) { ++e.opens; }); };
    server.closeCallback = [this] { update([](Events& e) { ++e.closes; }); };
    server.messageCallback = [this](const std::string& message) {
      update([&](Events& e) { e.messages.push_back(message); });
    };
  }
  Events events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  bool waitFor(const std::function<bool(const Events&)>& condition) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kTimeout, [&] { return condition(events_); });
  }

 private:
  void update(const std::function<void(Events&)>& change) {
    {
      std::lock_guard lock(mutex_);
      change(events_);
    }
    changed_.notify_all();
  }

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  Events events_;
};

// websocketpp's client endpoint on a thread of its own; each call waits for its outcome.
class ChannelClient {
 public:
  struct Connection {
    Client::connection_ptr con;
    std::shared_future<websocketpp::close::status::value> closed;  // the server's close code
  };

  ChannelClient() {
    client_.clear_access_channels(websocketpp::log::alevel::all);
    client_.clear_error_channels(websocketpp::log::elevel::all);
    client_.init_asio();
    client_.start_perpetual();
    thread_ = std::thread([this] { client_.run(); });
  }
  ~ChannelClient() {
    client_.stop_perpetual();
    client_.stop();
    thread_.join();
  }

  // Opens a connection; nullopt when the handshake fails (then *httpStatus is the answer's status).
  std::optional<Connection> open(const std::string& uri, const std::string& origin = {}, int* httpStatus = nullptr) {
    std::error_code ec;
    Client::connection_ptr con = client_.get_connection(uri, ec);
    if (ec) return std::nullopt;
    if (!origin.empty()) con->replace_header("Origin", origin);
    auto opened = std::make_shared<std::promise<bool>>();
    auto closed = std::make_shared<std::promise<websocketpp::close::status::value>>();
    con->set_open_handler([opened](websocketpp::connection_hdl) { opened->set_value(true); });
    con->set_fail_handler([opened](websocketpp::connection_hdl) { opened->set_value(false); });
    con->set_close_handler([this, closed](websocketpp::connection_hdl hdl) {
      closed->set_value(client_.get_con_from_hdl(hdl)->get_remote_close_code());
    });
    client_.connect(con);
    auto outcome = opened->get_future();
    if (outcome.wait_for(kTimeout) != std::future_status::ready) return std::nullopt;
    if (httpStatus) *httpStatus = con->get_response_code();
    if (!outcome.get()) return std::nullopt;
    return Connection{con, closed->get_future().share()};
  }

  void send(const Connection& c, const std::string& payload, websocketpp::frame::opcode::value op = text) {
    std::error_code ec;
    client_.send(c.con->get_handle(), payload, op, ec);
    EXPECT_FALSE(ec) << ec.message();
  }
  void close(const Connection& c) {
    std::error_code ec;
    client_.close(c.con->get_handle(), websocketpp::close::status::normal, "", ec);
  }
  // Ends the TCP connection without a closing handshake, as a client that crashed would.
  void vanish(const Connection& c) {
    asio::post(client_.get_io_service(), [con = c.con] {
      std::error_code ec;
      con->get_raw_socket().shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    });
  }

 private:
  Client client_;
  std::thread thread_;
};

// Runs the server on a thread of its own and waits until it listens on 127.0.0.1:port. A plain
// TCP connection tells that it listens; it never completes a handshake.
std::future<void> startServer(HobraSdk::WebSocketServer& server, std::uint16_t port) {
  auto runner = std::async(std::launch::async, [&server, port] { server.run(port, kPath); });
  auto deadline = std::chrono::steady_clock::now() + kTimeout;
  while (!connectsToLoopback(port) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  return runner;
}

std::string channelUri(std::uint16_t port, const std::string& resource = kPath, const std::string& host = "127.0.0.1") {
  return "ws://" + host + ":" + std::to_string(port) + resource;
}

// A server running on a free port on a thread of its own, and what it reports.
class WebSocketServerTest : public testing::Test {
 protected:
  void SetUp() override {
    port = freePort();
    recorder.attach(server);
    runner = startServer(server, port);
  }
  void TearDown() override {
    server.stop();
    EXPECT_EQ(runner.wait_for(kTimeout), std::future_status::ready);
  }

  std::string uri(const std::string& resource, const std::string& host = "127.0.0.1") const {
    return channelUri(port, resource, host);
  }
  bool logged(const std::string& line) const {
    auto deadline = std::chrono::steady_clock::now() + kTimeout;
    while (!debug.contains(line)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }

  platform::DebugCapture debug;
  HobraSdk::WebSocketServer server;
  Recorder recorder;
  std::uint16_t port = 0;
  std::future<void> runner;
  ChannelClient client;
};

TEST_F(WebSocketServerTest, MessagesOnTheChannelPathReachTheOwnerAsText) {
  struct Case {
    std::string payload;
    websocketpp::frame::opcode::value op;
    std::string delivered;
  };
  const std::vector<Case> cases = {
      {R"({"cmd":"pay"})", text, R"({"cmd":"pay"})"},
      {"{\"cmd\":\"支付\",\"金额\":\"六十\"}", text, "{\"cmd\":\"支付\",\"金额\":\"六十\"}"},
      {"beyond 16 bits: \xF0\x9F\x98\x80", text, "beyond 16 bits: \xF0\x9F\x98\x80"},
      {"\x7B\x7D", binary, "7B 7D "},
      {std::string("\x01\xAB\x00\xFF", 4), binary, "01 AB 00 FF "},
  };
  auto connection = client.open(uri(kPath));
  ASSERT_TRUE(connection);
  for (const Case& c : cases) client.send(*connection, c.payload, c.op);
  ASSERT_TRUE(recorder.waitFor([&](const Recorder::Events& r) { return r.messages.size() == cases.size(); }));

  std::vector<std::string> expected;
  for (const Case& c : cases) expected.push_back(c.delivered);
  EXPECT_EQ(recorder.events().messages, expected);
  EXPECT_EQ(recorder.events().opens, 1);
  EXPECT_TRUE(debug.contains("WebSocketServer run~~~"));
  EXPECT_TRUE(debug.contains("on_open~~~"));
  // Text frames log the payload and the converted text; binary frames only the raw payload.
  for (const Case& c : cases) {
    EXPECT_EQ(debug.count("on_msg_handler, msg->get_payload():" + c.payload.substr(0, c.payload.find('\0'))), 1u);
    EXPECT_EQ(debug.count("on_msg_handler, message:" + c.delivered), c.op == text ? 1u : 0u) << c.delivered;
  }

  client.close(*connection);
  ASSERT_TRUE(recorder.waitFor([](const Recorder::Events& r) { return r.closes == 1; }));
  EXPECT_TRUE(debug.contains("on_close~~~"));
}

// Only the channel's own resource is served: a handshake on any other is refused, and neither
// opens nor closes anything for the owner.
TEST_F(WebSocketServerTest, HandshakesOnOtherResourcesAreRefused) {
  for (std::string resource : {"/", "/qeld/vantu/", "/qeld/vantu?x=1", "/QELD/VANTU", "/qeld"}) {
    int status = 0;
    EXPECT_FALSE(client.open(uri(resource), {}, &status)) << resource;
    EXPECT_EQ(status, 404) << resource;
    EXPECT_TRUE(debug.contains("WebSocketServer refused resource: " + resource)) << resource;
  }
  auto connection = client.open(uri(kPath));
  ASSERT_TRUE(connection);
  client.send(*connection, "on the channel");
  ASSERT_TRUE(recorder.waitFor([](const Recorder::Events& r) { return r.messages.size() == 1; }));
  EXPECT_EQ(recorder.events().opens, 1);
  EXPECT_EQ(recorder.events().closes, 0);
  EXPECT_EQ(debug.count("on_open~~~"), 1u);
}

TEST_F(WebSocketServerTest, ServesSeveralClientsOnBothLoopbackAddresses) {
  std::vector<ChannelClient::Connection> connections;
  std::vector<std::string> hosts = {"127.0.0.1", "localhost", "127.0.0.1"};
  if (hostHasIpv6Loopback()) hosts.push_back("[::1]");
  for (const std::string& host : hosts) {
    auto connection = client.open(uri(kPath, host));
    ASSERT_TRUE(connection) << host;
    connections.push_back(*connection);
  }
  std::vector<std::string> sent;
  for (std::size_t i = 0; i < connections.size(); ++i) {
    sent.push_back("client " + std::to_string(i));
    client.send(connections[i], sent.back());
  }
  const int count = static_cast<int>(connections.size());
  ASSERT_TRUE(recorder.waitFor([&](const Recorder::Events& r) { return r.messages.size() == sent.size(); }));
  auto messages = recorder.events().messages;
  std::sort(messages.begin(), messages.end());
  EXPECT_EQ(messages, sent);
  EXPECT_EQ(recorder.events().opens, count);

  for (const auto& connection : connections) client.close(connection);
  EXPECT_TRUE(recorder.waitFor([&](const Recorder::Events& r) { return r.closes == count; }));
}

TEST_F(WebSocketServerTest, ClientThatVanishesWithoutClosingHandshakeIsReportedClosed) {
  auto connection = client.open(uri(kPath));
  ASSERT_TRUE(connection);
  client.send(*connection, "last words");
  ASSERT_TRUE(recorder.waitFor([](const Recorder::Events& r) { return r.messages.size() == 1; }));
  client.vanish(*connection);
  EXPECT_TRUE(recorder.waitFor([](const Recorder::Events& r) { return r.closes == 1; }));
  EXPECT_TRUE(debug.contains("on_close~~~"));
}

TEST_F(WebSocketServerTest, RefusesHandshakesFromForeignWebOrigins) {
  const std::vector<std::string> foreign = {
      "http://evil.example",
      "https://evil.example:443",
      "http://localhost.evil.example",
      "http://127.0.0.1.example",
      "http://localhost@evil.example",
      "http://[::2]",
      "null",
      "localhost",
      "http://localhost:",
      "http://localhost/",
      "http://localhost:80x",
  };
  for (const std::string& origin : foreign) {
    int status = 0;
    EXPECT_FALSE(client.open(uri(kPath), origin, &status)) << origin;
    EXPECT_EQ(status, 403) << origin;
    EXPECT_TRUE(debug.contains("WebSocketServer refused origin: " + origin)) << origin;
  }
  // Pages served from this machine and native clients (no Origin) are let in.
  const std::vector<std::string> local = {"", "http://localhost:8080", "http://127.0.0.1", "https://[::1]:443",
                                          "HTTP://LocalHost"};
  std::vector<ChannelClient::Connection> connections;
  for (const std::string& origin : local) {
    auto connection = client.open(uri(kPath), origin);
    ASSERT_TRUE(connection) << origin;
    client.send(*connection, "from " + origin);
    connections.push_back(*connection);
  }
  ASSERT_TRUE(recorder.waitFor([&](const Recorder::Events& r) { return r.messages.size() == local.size(); }));
  for (const auto& connection : connections) client.close(connection);
  ASSERT_TRUE(recorder.waitFor([&](const Recorder::Events& r) { return r.closes == static_cast<int>(local.size()); }));
  // The endpoint's own error log goes to the debug output too.
  auto lines = debug.lines();
  EXPECT_TRUE(
      std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("[error] ", 0) == 0; }));
  // A refused handshake reports neither an open nor a close.
  EXPECT_EQ(recorder.events().opens, static_cast<int>(local.size()));
  EXPECT_EQ(debug.count("on_open~~~"), local.size());
  EXPECT_EQ(debug.count("on_close~~~"), local.size());
}

TEST_F(WebSocketServerTest, MessagesOverOneMebibyteAreRefused) {
  auto connection = client.open(uri(kPath));
  ASSERT_TRUE(connection);
  const std::string largest(HobraSdk::WebSocketServer::kMaxMessageSize, 'a');
  client.send(*connection, largest);
  ASSERT_TRUE(recorder.waitFor([](const Recorder::Events& r) { return r.messages.size() == 1; }));
  EXPECT_EQ(recorder.events().messages[0].size(), largest.size());

  client.send(*connection, largest + "a", binary);
  ASSERT_EQ(connection->closed.wait_for(kTimeout), std::future_status::ready);
  EXPECT_EQ(connection->closed.get(), websocketpp::close::status::message_too_big);
  EXPECT_TRUE(recorder.waitFor([](const Recorder::Events& r) { return r.closes == 1; }));
  EXPECT_EQ(recorder.events().messages.size(), 1u);
}

TEST_F(WebSocketServerTest, AfterStopRunReturnsAndNoHandlerRuns) {
  auto connection = client.open(uri(kPath));
  ASSERT_TRUE(connection);
  client.send(*connection, "before");
  ASSERT_TRUE(recorder.waitFor([](const Recorder::Events& r) { return r.messages.size() == 1; }));

  std::thread([this] { server.stop(); }).join();
  ASSERT_EQ(runner.wait_for(kTimeout), std::future_status::ready);
  std::size_t linesAtStop = debug.lines().size();

  client.send(*connection, "after");
  client.vanish(*connection);
  std::this_thread::sleep_for(500ms);  // give a wrongly running handler time to show itself
  EXPECT_EQ(recorder.events().messages, std::vector<std::string>{"before"});
  EXPECT_EQ(recorder.events().closes, 0);
  EXPECT_EQ(debug.lines().size(), linesAtStop);
}

// A run that has ended gives its port back, and the next run() of the same server listens and
// serves again.
TEST_F(WebSocketServerTest, AfterStopThePortIsFreeAndRunServesAgain) {
  server.stop();
  ASSERT_EQ(runner.wait_for(kTimeout), std::future_status::ready);
  EXPECT_FALSE(connectsToLoopback(port));
  Fd taken = bindLoopback(AF_INET, port, AddressReuse::On);  // reuse: past ended connections, not listeners
  EXPECT_GE(taken.fd, 0) << "the port is still held";
  EXPECT_EQ(::listen(taken.fd, 1), 0);
  ::close(std::exchange(taken.fd, -1));

  runner = startServer(server, port);
  auto connection = client.open(uri(kPath));
  ASSERT_TRUE(connection) << "the second run serves nothing";
  client.send(*connection, "again");
  ASSERT_TRUE(recorder.waitFor([](const Recorder::Events& e) { return e.messages.size() == 1; }));
  EXPECT_EQ(recorder.events().messages, std::vector<std::string>{"again"});
  EXPECT_EQ(debug.count("WebSocketServer run~~~"), 2u);
}

TEST_F(WebSocketServerTest, ListensOnLoopbackOnly) {
  ifaddrs* interfaces = nullptr;
  ASSERT_EQ(::getifaddrs(&interfaces), 0);
  std::optional<sockaddr_in> other;
  for (ifaddrs* i = interfaces; i; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    auto address = *reinterpret_cast<sockaddr_in*>(i->ifa_addr);
    if ((ntohl(address.sin_addr.s_addr) >> 24) != 127) other = address;
  }
  ::freeifaddrs(interfaces);
  if (!other) GTEST_SKIP() << "this host has no address besides loopback";

  other->sin_port = htons(port);
  EXPECT_FALSE(connectsTo(reinterpret_cast<sockaddr*>(&*other), sizeof(*other)));
  EXPECT_TRUE(connectsToLoopback(port));
}

TEST_F(WebSocketServerTest, ChildProcessesDoNotInheritTheChannelSockets) {
  auto connection = client.open(uri(kPath));
  ASSERT_TRUE(connection);
  // The server's sockets are those whose local port is the channel port: the two listeners and
  // the accepted connection.
  int serverSockets = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    int fd = std::stoi(entry.path().filename().string());
    if (localPort(fd) != port) continue;
    ++serverSockets;
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << "descriptor " << fd;
  }
  EXPECT_GE(serverSockets, hostHasIpv6Loopback() ? 3 : 2);
}

TEST_F(WebSocketServerTest, IndependentClientThatExitsWithoutClosing) {
  // Debian's node-ws: sends a text and a binary frame, then the process ends without a closing handshake.
  std::string command = "NODE_PATH=/usr/share/nodejs timeout 60 node " QELD_SOURCE_DIR
                        "/tests/fixtures/channel/send_and_exit.js " +
                        uri(kPath) + " '{\"cmd\":\"pay\",\"note\":\"充值\"}' hex:7b7d";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  ASSERT_TRUE(recorder.waitFor([](const Recorder::Events& r) { return r.closes == 1; }));
  EXPECT_EQ(recorder.events().opens, 1);
  EXPECT_EQ(recorder.events().messages, (std::vector<std::string>{"{\"cmd\":\"pay\",\"note\":\"充值\"}", "7B 7D "}));
}

// Waits until the only sockets of this process on the port are listening ones.
bool onlyListenersOn(std::uint16_t port) {
  const auto deadline = std::chrono::steady_clock::now() + kTimeout;
  for (;;) {
    int connections = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      const int fd = std::stoi(entry.path().filename().string());
      int listening = 0;
      socklen_t length = sizeof listening;
      if (localPort(fd) == port && ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && !listening)
        ++connections;
    }
    if (connections == 0) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
}

// Holds every free descriptor number below a lowered limit, so that the process cannot open one
// more; the limit and the descriptors are given back when the object dies. Tests that use it belong
// to a suite named *WithoutDescriptors: the sanitizer build runs those without the vptr check, which
// needs a descriptor of its own (cmake/QeldTests.cmake).
class NoFreeDescriptors {
 public:
  NoFreeDescriptors() {
    ::getrlimit(RLIMIT_NOFILE, &old_);
    int highest = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
      highest = std::max(highest, std::stoi(entry.path().filename().string()));
    rlimit lowered = old_;
    lowered.rlim_cur = static_cast<rlim_t>(highest) + 1;
    ::setrlimit(RLIMIT_NOFILE, &lowered);
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) held_.push_back(fd);
  }
  ~NoFreeDescriptors() {
    for (int fd : held_) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &old_);
  }

 private:
  rlimit old_{};
  std::vector<int> held_;
};

// A connection arrives while the process has no descriptor left: the server waits before it
// tries to accept again instead of failing as fast as it can, and serves once descriptors are
// free again.
class WebSocketServerWithoutDescriptorsTest : public WebSocketServerTest {};

TEST_F(WebSocketServerWithoutDescriptorsTest, AcceptFailuresBackOffAndTheServerRecovers) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {  // connects when told to, holds the connection until the pipe closes
    char go;
    ::close(pipeEnds[1]);
    if (::read(pipeEnds[0], &go, 1) != 1) _exit(1);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::read(pipeEnds[0], &go, 1);
    _exit(0);
  }
  ::close(pipeEnds[0]);
  // The connection that told the server listens must be gone first: the descriptor it frees would
  // take the child's connection.
  ASSERT_TRUE(onlyListenersOn(port)) << "the server still holds a connection";
  {
    NoFreeDescriptors exhausted;
    const std::string failure = "WebSocketServer accept failed: Too many open files";
    ASSERT_EQ(::write(pipeEnds[1], "g", 1), 1);
    std::this_thread::sleep_for(1500ms);
    // Failing as fast as it could, it would have written a hundred thousand lines by now.
    EXPECT_LE(debug.lines().size(), 30u) << "accept is retried without a pause";
    EXPECT_TRUE(logged(failure));
  }
  ::close(pipeEnds[1]);
  ::waitpid(child, nullptr, 0);

  auto connection = client.open(uri(kPath));
  ASSERT_TRUE(connection) << "no connection is served after the descriptors are free again";
  client.send(*connection, "after");
  ASSERT_TRUE(recorder.waitFor([](const Recorder::Events& e) { return e.messages.size() == 1; }));
}

// Connections beyond the limit wait in the listen queue until one of the open ones ends.
TEST_F(WebSocketServerTest, ConnectionsBeyondTheLimitWaitForAFreePlace) {
  std::vector<Fd> idle;  // plain TCP connections that never complete a handshake
  for (std::size_t i = 0; i < HobraSdk::WebSocketServer::kMaxConnections; ++i) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Fd s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_EQ(::connect(s.fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    idle.push_back(std::move(s));
  }
  auto opening = std::async(std::launch::async, [&] { return client.open(uri(kPath)); });
  EXPECT_EQ(opening.wait_for(1s), std::future_status::timeout) << "a connection past the limit was served";
  idle.clear();
  auto connection = opening.get();
  ASSERT_TRUE(connection);
  EXPECT_TRUE(recorder.waitFor([](const Recorder::Events& e) { return e.opens == 1; }));
}

// The port the server is asked for when it is free; otherwise (another socket listens on it, with
// or without address reuse) a port the system picks, named in a debug line. Either way the owner
// learns the port before anything is served, and the channel works there.
TEST(WebSocketServer, ListensOnTheAskedPortOrOnOneTheSystemPicks) {
  for (std::optional<AddressReuse> taken :
       {std::optional<AddressReuse>(), std::optional(AddressReuse::Off), std::optional(AddressReuse::On)}) {
    SCOPED_TRACE(taken ? (*taken == AddressReuse::On ? "taken, reuse on" : "taken, reuse off") : "free");
    platform::DebugCapture debug;
    const std::uint16_t port = freePort();
    std::optional<Fd> holder;
    if (taken) {
      holder.emplace(bindLoopback(AF_INET, port, *taken));
      ASSERT_EQ(::listen(holder->fd, 1), 0);
    }

    HobraSdk::WebSocketServer server;
    Recorder recorder;
    recorder.attach(server);
    std::promise<std::uint16_t> listened;
    server.listenCallback = [&](std::uint16_t at) { listened.set_value(at); };
    auto runner = std::async(std::launch::async, [&] { server.run(port, kPath); });
    auto at = listened.get_future();
    ASSERT_EQ(at.wait_for(kTimeout), std::future_status::ready);
    const std::uint16_t channelPort = at.get();
    Lines expected = {"WebSocketServer run~~~"};
    if (taken) {
      EXPECT_NE(channelPort, port);
      EXPECT_NE(channelPort, 0);
      expected.push_back("WebSocketServer cannot listen on 127.0.0.1:" + std::to_string(port) +
                         ": Address already in use");
      expected.push_back("WebSocketServer listens on 127.0.0.1:" + std::to_string(channelPort) + " instead");
    } else {
      EXPECT_EQ(channelPort, port);
    }
    // What the IPv6 listener met is its own business; the lines about 127.0.0.1 are exact.
    Lines lines;
    for (const auto& line : debug.lines())
      if (line.find("[::1]") == std::string::npos) lines.push_back(line);
    EXPECT_EQ(lines, expected);

    ChannelClient client;
    auto connection = client.open(channelUri(channelPort));
    ASSERT_TRUE(connection);
    client.send(*connection, "{\"cmd\":\"pay\"}");
    EXPECT_TRUE(recorder.waitFor([](const Recorder::Events& e) { return e.messages.size() == 1; }));
    server.stop();
    EXPECT_EQ(runner.wait_for(kTimeout), std::future_status::ready);
  }
}

// Without a socket to be had (here: no descriptor left), run tells the owner 0 and returns at once.
TEST(WebSocketServerWithoutDescriptors, NothingToListenOnEndsRunAtOnceAndTellsTheOwner) {
  platform::DebugCapture debug;
  HobraSdk::WebSocketServer server;
  std::optional<std::uint16_t> listened;
  server.listenCallback = [&](std::uint16_t at) { listened = at; };
  const std::uint16_t port = freePort();

  {
    NoFreeDescriptors exhausted;
    server.run(port, kPath);  // on this thread: it must come back by itself
  }

  EXPECT_EQ(listened, std::optional<std::uint16_t>(0));
  EXPECT_EQ(debug.lines(),
            (Lines{"WebSocketServer run~~~",
                   "WebSocketServer cannot listen on 127.0.0.1:" + std::to_string(port) + ": Too many open files",
                   "WebSocketServer cannot listen on 127.0.0.1:0: Too many open files"}));
}

TEST(WebSocketServer, PortCanBeListenedOnAgainWhileEndedConnectionsLinger) {
  platform::DebugCapture debug;
  std::uint16_t port = freePort();
  ChannelClient client;
  {
    HobraSdk::WebSocketServer first;
    auto runner = startServer(first, port);
    auto connection = client.open(channelUri(port));
    ASSERT_TRUE(connection);
    first.stop();
    ASSERT_EQ(runner.wait_for(kTimeout), std::future_status::ready);
    // Destroying the server closes its end first, as the launcher's exit does; that end lingers
    // in TIME_WAIT once the client has closed too.
  }
  HobraSdk::WebSocketServer second;
  Recorder recorder;
  recorder.attach(second);
  auto runner = startServer(second, port);
  EXPECT_TRUE(client.open(channelUri(port)));
  EXPECT_TRUE(recorder.waitFor([](const Recorder::Events& e) { return e.opens == 1; }));
  second.stop();
  EXPECT_EQ(runner.wait_for(kTimeout), std::future_status::ready);
}

// A WebSocket client written out by hand on a plain socket: for what websocketpp's client cannot
// be made to do (stay silent, leave a ping unanswered), and for a forked child, which may only
// make system calls. Every read gives up after kTimeout.
namespace raw {

std::string handshake(std::uint16_t port, const std::string& resource) {
  return "GET " + resource + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
         "Sec-WebSocket-Version: 13\r\n\r\n";
}

// A client's frame: final, masked (with a zero key, which leaves the payload as it is), short.
std::string frame(unsigned char opcode, const std::string& payload) {
  std::string bytes{static_cast<char>(0x80 | opcode), static_cast<char>(0x80 | payload.size())};
  return bytes + std::string(4, '\0') + payload;
}

// A connected socket to 127.0.0.1:port, or -1. Only system calls: safe in a forked child.
int connectTo(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const timeval timeout{std::chrono::seconds(kTimeout).count(), 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  ::close(fd);
  return -1;
}

bool sendAll(int fd, const std::string& bytes) {
  return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

bool readExactly(int fd, char* into, std::size_t size) {
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::recv(fd, into + done, size - done, 0);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The answer's status line after a handshake, "" when the server closed first.
std::string handshakeAnswer(int fd) {
  std::string answer;
  char c;
  while (answer.find("\r\n\r\n") == std::string::npos && readExactly(fd, &c, 1)) answer += c;
  return answer.substr(0, answer.find("\r\n"));
}

struct Frame {
  unsigned char opcode;
  std::string payload;
};

// The server's next frame (never masked, never long here), or nothing once the connection ended.
std::optional<Frame> nextFrame(int fd) {
  unsigned char head[2];
  if (!readExactly(fd, reinterpret_cast<char*>(head), 2) || (head[1] & 0x7F) >= 126) return std::nullopt;
  Frame frame{static_cast<unsigned char>(head[0] & 0x0F), std::string(head[1] & 0x7F, '\0')};
  if (!readExactly(fd, frame.payload.data(), frame.payload.size())) return std::nullopt;
  return frame;
}

// True when the peer has ended the connection (or reset it) without sending anything.
bool endsWithoutAnswer(int fd) {
  char byte;
  return ::recv(fd, &byte, 1, 0) == 0 || errno == ECONNRESET;
}

constexpr unsigned char kText = 0x1, kClose = 0x8, kPing = 0x9, kPong = 0xA;

}  // namespace raw

HobraSdk::ChannelTimeouts timeouts(std::chrono::milliseconds handshake, std::chrono::milliseconds idle) {
  HobraSdk::ChannelTimeouts chosen;
  chosen.handshake = handshake;
  chosen.idle = idle;
  return chosen;
}

// A server with timeouts of the test's choosing, running on a free port on a thread of its own.
struct ServedChannel {
  explicit ServedChannel(HobraSdk::ChannelTimeouts timeouts) : server(timeouts) {
    recorder.attach(server);
    runner = startServer(server, port);
  }
  ~ServedChannel() {
    server.stop();
    EXPECT_EQ(runner.wait_for(kTimeout), std::future_status::ready);
  }
  HobraSdk::WebSocketServer server;
  Recorder recorder;
  std::uint16_t port = freePort();
  std::future<void> runner;
};

constexpr uid_t kNobody = 65534;

// In a forked child: becomes the user nobody, or ends the child with `failure`.
void becomeNobody(int failure) {
  const gid_t groups[] = {kNobody};
  if (::setgroups(1, groups) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) _exit(failure);
}

bool refusedNobody(const std::string& line) {
  const std::string prefix = "WebSocketServer refused peer 127.0.0.1:", suffix = ": user 65534, not 0";
  return line.rfind(prefix, 0) == 0 && line.size() > prefix.size() + suffix.size() &&
         line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Another user of the machine learns the channel's port from the game's command line: its
// program is let go before the server reads a byte, so its "game_exit" never arrives, nothing is
// opened, and the player's own game is served as ever.
TEST_F(WebSocketServerTest, AnotherUsersClientIsLetGoUnserved) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can start a process as another user";
  const std::string stranger = raw::handshake(port, kPath) + raw::frame(raw::kText, R"({"cmd":"game_exit"})");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    becomeNobody(2);
    const int fd = raw::connectTo(port);
    if (fd < 0) _exit(3);
    raw::sendAll(fd, stranger);  // the server may close before it has all of it
    _exit(raw::endsWithoutAnswer(fd) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the stranger was answered; 2: no user nobody; 3: no connection";
  const Lines lines = debug.lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), refusedNobody), 1);

  auto connection = client.open(uri(kPath));
  ASSERT_TRUE(connection) << "the player's own client is not served";
  client.send(*connection, "mine");
  ASSERT_TRUE(recorder.waitFor([](const Recorder::Events& r) { return r.messages.size() == 1; }));
  EXPECT_EQ(recorder.events().messages, std::vector<std::string>{"mine"});
  EXPECT_EQ(recorder.events().opens, 1);
  EXPECT_EQ(debug.count("on_open~~~"), 1u);
  EXPECT_EQ(debug.count("on_msg_handler, msg->get_payload():{\"cmd\":\"game_exit\"}"), 0u);
}

// More strangers than the server has places, each holding its connection without a handshake,
// and a handshake limit far longer than the test: the player's game still connects at once.
TEST(WebSocketServer, StrangersCannotTakeThePlayersPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can start a process as another user";
  platform::DebugCapture debug;
  ServedChannel channel(timeouts(std::chrono::minutes(10), std::chrono::minutes(10)));
  constexpr int kStrangers = HobraSdk::WebSocketServer::kMaxConnections + 1;
  int connected[2];
  ASSERT_EQ(::pipe(connected), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(connected[0]);
    becomeNobody(2);
    for (int i = 0; i < kStrangers; ++i)
      if (raw::connectTo(channel.port) < 0) _exit(3);
    if (::write(connected[1], "c", 1) != 1) _exit(4);
    ::pause();  // holds every connection until killed
    _exit(0);
  }
  ::close(connected[1]);
  char byte;
  ASSERT_EQ(::read(connected[0], &byte, 1), 1) << "the strangers could not connect";
  ::close(connected[0]);

  ChannelClient client;
  auto connection = client.open(channelUri(channel.port));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ASSERT_TRUE(connection) << "the strangers hold the player's place";
  client.send(*connection, "{\"cmd\":\"pay\"}");
  ASSERT_TRUE(channel.recorder.waitFor([](const Recorder::Events& r) { return r.messages.size() == 1; }));
  EXPECT_EQ(channel.recorder.events().opens, 1);
  // They were queued before the player, so every one of them has been let go by now.
  const Lines lines = debug.lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), refusedNobody), kStrangers);
}

// A client that has not finished its handshake when the limit comes is let go; the limit is the
// server's own: a silent client of a server with a long limit stays connected meanwhile.
TEST(WebSocketServer, ClientsThatDoNotFinishTheirHandshakeAreLetGo) {
  ServedChannel patient(timeouts(std::chrono::minutes(10), std::chrono::minutes(10)));
  ServedChannel strict(timeouts(std::chrono::milliseconds(300), std::chrono::minutes(10)));
  Fd waiting(raw::connectTo(patient.port));
  ASSERT_GE(waiting.fd, 0);
  for (const std::string& started : {std::string(), raw::handshake(strict.port, kPath).substr(0, 30)}) {
    Fd silent(raw::connectTo(strict.port));
    ASSERT_GE(silent.fd, 0);
    ASSERT_TRUE(started.empty() || raw::sendAll(silent.fd, started));
    EXPECT_TRUE(raw::endsWithoutAnswer(silent.fd)) << "handshake begun with: " << started;
  }
  char byte;
  EXPECT_EQ(::recv(waiting.fd, &byte, 1, MSG_DONTWAIT), -1);
  EXPECT_EQ(errno, EAGAIN) << "the patient server let its client go";
  EXPECT_EQ(strict.recorder.events().opens, 0);
}

// Halfway through the idle limit the server pings a silent peer; a peer that answers with
// anything stays, one that does not is closed at the limit. websocketpp's client, like the game's,
// answers pings by itself: it stays without sending a message.
TEST(WebSocketServer, SilentConnectionsAreClosedAtTheIdleLimit) {
  platform::DebugCapture debug;
  constexpr auto kIdle = std::chrono::milliseconds(600);
  ServedChannel channel(timeouts(std::chrono::seconds(5), kIdle));
  ChannelClient client;
  auto quiet = client.open(channelUri(channel.port));
  ASSERT_TRUE(quiet);

  struct Case {
    const char* what;
    std::optional<unsigned char> answer;  // the frame sent for each ping, or none
  } cases[] = {{"no answer", std::nullopt},
               {"a pong", raw::kPong},
               {"a ping of its own", raw::kPing},
               {"a message", raw::kText}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fd peer(raw::connectTo(channel.port));
    ASSERT_TRUE(raw::sendAll(peer.fd, raw::handshake(channel.port, kPath)));
    ASSERT_EQ(raw::handshakeAnswer(peer.fd), "HTTP/1.1 101 Switching Protocols");
    // Up to three pings, each answered as the case says: by the third the peer has outlived the
    // idle limit one and a half times over. The first frame that is not a ping ends it.
    std::vector<unsigned char> received;
    while (received.size() < 3) {
      std::optional<raw::Frame> frame = raw::nextFrame(peer.fd);
      ASSERT_TRUE(frame) << "the connection ended without a closing frame";
      if (frame->opcode == raw::kPong) continue;  // the server's answer to the peer's own ping
      received.push_back(frame->opcode);
      if (frame->opcode != raw::kPing) break;
      if (c.answer) {
        ASSERT_TRUE(raw::sendAll(peer.fd, raw::frame(*c.answer, *c.answer == raw::kText ? "{}" : "")));
      }
    }
    if (c.answer) {
      EXPECT_EQ(received, (std::vector<unsigned char>{raw::kPing, raw::kPing, raw::kPing}));
    } else {
      EXPECT_EQ(received, (std::vector<unsigned char>{raw::kPing, raw::kClose}));
    }
  }
  EXPECT_EQ(debug.count("WebSocketServer closes a connection silent for 600 ms"), 1u);
  // The quiet client has been as silent as the ones closed meanwhile, and is still served.
  client.send(*quiet, "still here");
  EXPECT_TRUE(channel.recorder.waitFor(
      [](const Recorder::Events& r) { return std::count(r.messages.begin(), r.messages.end(), "still here") == 1; }));
}

}  // namespace
