// NginxServer: a real nginx serving a folder over HTTPS (HTTP/2 offered) on a loopback port, for
// the downloader's tests. Its prefix folder (configuration, logs, pid, temporary files) is the
// caller's; the server runs in the foreground as a child process, stopped by stop() or the
// destructor, and can be started again on the same port. Every request is logged as
// "<method> <uri> <protocol> range=<Range header> <status>" (accessLog()).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/http_test_server.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_certificates.h"

extern char** environ;

namespace testing_support {

struct NginxOptions {
  std::filesystem::path root;        // the folder served
  ServerCertificate certificate;     // the server's certificate and key
  std::string serverDirectives;      // more directives for the server block, e.g. "limit_rate 256k;"
};

class NginxServer {
 public:
  // Writes the configuration into `prefix` (created if missing) and starts the server.
  NginxServer(std::filesystem::path prefix, NginxOptions options)
      : prefix_(std::move(prefix)), options_(std::move(options)) {
    std::filesystem::create_directories(prefix_ / "temp");
    for (int tries = 0;; ++tries) {  // a port found free may be taken before nginx binds it
      port_ = freeLoopbackPort();
      if (start()) return;
      if (tries == 4) throw std::runtime_error("nginx did not start: " + ReadFile(prefix_ / "error.log"));
    }
  }
  ~NginxServer() { stop(); }
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  // Starts the server again on its port after stop(); false when it did not come up.
  bool start() {
    writeConfiguration();
    const std::string binary = std::filesystem::exists("/usr/sbin/nginx") ? "/usr/sbin/nginx" : "nginx";
    const std::string prefix = prefix_.string() + "/";
    const std::string errorLog = (prefix_ / "error.log").string();
    std::vector<std::string> argv = {binary, "-p", prefix, "-c", "nginx.conf", "-e", errorLog, "-g", "daemon off;"};
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    if (posix_spawnp(&pid_, binary.c_str(), nullptr, nullptr, args.data(), environ) != 0) {
      pid_ = -1;
      return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      if (accepts()) return true;
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {  // it ended: the port was taken, say
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stop();
    return false;
  }

  // Stops the server at once, dropping the connections it has.
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  int port() const { return port_; }
  // "https://127.0.0.1:<port>" followed by path.
  std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }

  std::vector<std::string> accessLog() const {
    std::vector<std::string> lines;
    std::ifstream in(prefix_ / "access.log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  static int freeLoopbackPort() {
    const std::string url = closedLoopbackUrl("");  // "http://127.0.0.1:<port>"
    return std::stoi(url.substr(url.rfind(':') + 1));
  }

  bool accepts() const {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port_));
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
  }

  void writeConfiguration() const {
    const std::string prefix = prefix_.string();
    const std::string temp = (prefix_ / "temp").string();
    std::ostringstream config;
    // As root, nginx's workers would become "nobody", who may not read the test's folders.
    if (::geteuid() == 0) config << "user root;\n";
    config << "worker_processes 1;\n"
           << "error_log " << prefix << "/error.log;\n"
           << "pid " << prefix << "/nginx.pid;\n"
           << "events { worker_connections 64; }\n"
           << "http {\n"
           << "  log_format qeld '$request_method $uri $server_protocol range=$http_range $status';\n"
           << "  access_log " << prefix << "/access.log qeld;\n"
           << "  client_body_temp_path " << temp << "/body;\n"
           << "  proxy_temp_path " << temp << "/proxy;\n"
           << "  fastcgi_temp_path " << temp << "/fastcgi;\n"
           << "  uwsgi_temp_path " << temp << "/uwsgi;\n"
           << "  scgi_temp_path " << temp << "/scgi;\n"
           << "  default_type application/octet-stream;\n"
           << "  server {\n"
           << "    listen 127.0.0.1:" << port_ << " ssl http2;\n"
           << "    ssl_certificate " << options_.certificate.certificate.string() << ";\n"
           << "    ssl_certificate_key " << options_.certificate.key.string() << ";\n"
           << "    root " << options_.root.string() << ";\n"
           << "    " << options_.serverDirectives << "\n"
           << "  }\n"
           << "}\n";
    std::ofstream(prefix_ / "nginx.conf") << config.str();
  }

  std::filesystem::path prefix_;
  NginxOptions options_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace testing_support
