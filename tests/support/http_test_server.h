// HttpTestServer: a cpp-httplib server on an ephemeral 127.0.0.1 port for tests and benchmarks.
//
// Add routes with Get/Post (which record every request before the handler runs) or on server()
// directly, then call start(). The destructor wakes paused handlers, stops the server and joins
// its thread. Handlers run on the server's threads; every other member is safe from any thread
// once start() has returned.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class HttpTestServer {
 public:
  struct SeenRequest {
    std::string method;
    std::string path;
    httplib::Headers headers;
    std::string body;
    std::string remoteAddress;  // the peer's address: "127.0.0.1", or a proxy's outgoing one

    std::string header(const std::string& name) const;  // empty when absent
  };

  HttpTestServer();
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  void Get(const std::string& pattern, httplib::Server::Handler handler);
  void Post(const std::string& pattern, httplib::Server::Handler handler);
  httplib::Server& server() { return server_; }

  // Starts serving; returns once the server accepts connections.
  void start();

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by path.
  std::string url(const std::string& path) const;

  std::vector<SeenRequest> requests() const;
  // Waits until at least `count` requests were recorded; false when `timeout` passed first.
  bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;

  // Holds the calling handler until `duration` passes, resumePaused() is called or the server
  // stops. Returns false when the full duration passed.
  bool pause(std::chrono::milliseconds duration);
  // Wakes every handler held in pause().
  void resumePaused();

 private:
  void record(const httplib::Request& request);

  httplib::Server server_;
  int port_ = -1;
  std::thread thread_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<SeenRequest> requests_;
  std::size_t resumeGeneration_ = 0;
  bool stopping_ = false;
};

// "http://127.0.0.1:<port>" followed by path, on a loopback port that nothing listens on, nor
// will while the process lives (it holds the port).
std::string closedLoopbackUrl(const std::string& path);

// A loopback port that nothing was bound to a moment ago, for a server started by another program.
int freeLoopbackPort();

}  // namespace testing_support
