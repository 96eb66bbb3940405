// NginxServer: a real nginx serving a folder over HTTPS (HTTP/2 offered) on a loopback port, for
// the downloader's tests. Its prefix folder (configuration, logs, pid, temporary files) is the
// caller's; the server runs in the foreground as a child process, stopped by stop() or the
// destructor, and can be started again on the same port. Every request is logged as
// "<method> <uri> <protocol> range=<Range header> <status>" (accessLog()).
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"
#include "tests/support/spawned_server.h"
#include "tests/support/test_certificates.h"

namespace testing_support {

struct NginxOptions {
  std::filesystem::path root;         // the folder served
  ServerCertificate certificate;      // the server's certificate and key
  std::string serverDirectives = {};  // more directives for the server block, e.g. "limit_rate 256k;"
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
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  // Starts the server again on its port after stop(); false when it did not come up.
  bool start() {
    writeConfiguration();
    const std::string binary = std::filesystem::exists("/usr/sbin/nginx") ? "/usr/sbin/nginx" : "nginx";
    const std::string prefix = prefix_.string() + "/";
    const std::string errorLog = (prefix_ / "error.log").string();
    return process_.start({binary, "-p", prefix, "-c", "nginx.conf", "-e", errorLog, "-g", "daemon off;"}, port_);
  }

  // Stops the server at once, dropping the connections it has.
  void stop() { process_.stop(); }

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
  SpawnedServer process_;
};

}  // namespace testing_support
