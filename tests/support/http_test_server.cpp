#include "tests/support/http_test_server.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace testing_support {

std::string HttpTestServer::SeenRequest::header(const std::string& name) const {
  auto found = headers.find(name);
  return found == headers.end() ? std::string() : found->second;
}

HttpTestServer::HttpTestServer() {
  // One request per connection: a stopping server never waits for idle keep-alive connections.
  server_.set_keep_alive_max_count(1);
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
}

HttpTestServer::~HttpTestServer() {
  // The bound socket is closed only by stopping a running server.
  if (!thread_.joinable()) start();
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

void HttpTestServer::Get(const std::string& pattern, httplib::Server::Handler handler) {
  server_.Get(pattern,
              [this, handler = std::move(handler)](const httplib::Request& request, httplib::Response& response) {
                record(request);
                handler(request, response);
              });
}

void HttpTestServer::Post(const std::string& pattern, httplib::Server::Handler handler) {
  server_.Post(pattern,
               [this, handler = std::move(handler)](const httplib::Request& request, httplib::Response& response) {
                 record(request);
                 handler(request, response);
               });
}

void HttpTestServer::start() {
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() only acts on a running server, so a server stopped right after start() must be running first.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!server_.is_running()) {
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the test server did not start");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::string HttpTestServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void HttpTestServer::record(const httplib::Request& request) {
  {
    std::lock_guard lock(mutex_);
    requests_.push_back({request.method, request.path, request.headers, request.body, request.remote_addr});
  }
  changed_.notify_all();
}

std::vector<HttpTestServer::SeenRequest> HttpTestServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool HttpTestServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

bool HttpTestServer::pause(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  const std::size_t generation = resumeGeneration_;
  return changed_.wait_for(lock, duration, [&] { return stopping_ || resumeGeneration_ != generation; });
}

void HttpTestServer::resumePaused() {
  {
    std::lock_guard lock(mutex_);
    ++resumeGeneration_;
  }
  changed_.notify_all();
}

namespace {

// A socket bound to a loopback port of the system's choice (not listening); its port.
int BindLoopbackPort(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("cannot bind a loopback port");
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

std::string closedLoopbackUrl(const std::string& path) {
  // The port stays bound without listening until the process ends: connections to it are refused,
  // and no server of another test (run beside this one) can take it meanwhile.
  int port = 0;
  BindLoopbackPort(port);
  return "http://127.0.0.1:" + std::to_string(port) + path;
}

int freeLoopbackPort() {
  // Bind a port, then release it: nothing else is bound to it the next moment.
  int port = 0;
  ::close(BindLoopbackPort(port));
  return port;
}

}  // namespace testing_support
