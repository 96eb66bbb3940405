// Real proxies on loopback for the tests that a player's proxy is used, and the environment that
// names them.
//
// - Tinyproxy: an http proxy (plain requests and CONNECT) whose log names every request it passed.
// - Microsocks: a socks5 proxy whose outgoing connections come from kSocksOutgoingAddress, so a
//   server on loopback tells a request that came through it by the peer address.
// Both run as the user running the test, in a folder of the caller's.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"
#include "tests/support/spawned_server.h"

namespace testing_support {

// Every proxy variable libcurl or Chromium might read.
inline const std::vector<std::string> kProxyVariables = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                                         "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

// Sets exactly the given proxy variables and unsets the others, restoring all of them when it
// goes. Set before any thread that reads the environment (a download, a browser start) runs.
class ProxyEnvironment {
 public:
  explicit ProxyEnvironment(const std::map<std::string, std::string>& values) {
    for (const auto& name : kProxyVariables) {
      auto it = values.find(name);
      variables_.push_back(std::make_unique<ScopedEnv>(
          name, it == values.end() ? std::nullopt : std::optional<std::string>(it->second)));
    }
  }

 private:
  std::vector<std::unique_ptr<ScopedEnv>> variables_;
};

// The port of the first `start(port)` that succeeds, on up to five free ports; throws when none did.
template <typename Start>
int StartOnAFreePort(const std::string& what, Start start) {
  for (int tries = 0; tries < 5; ++tries)  // a port found free may be taken before the program binds it
    if (int port = freeLoopbackPort(); start(port)) return port;
  throw std::runtime_error(what + " did not start");
}

class Tinyproxy {
 public:
  explicit Tinyproxy(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
    port_ = StartOnAFreePort("tinyproxy", [this](int port) {
      std::ofstream(folder_ / "tinyproxy.conf") << "Port " << port << "\n"
                                                << "Listen 127.0.0.1\n"
                                                << "Timeout 60\n"
                                                << "LogFile \"" << log().string() << "\"\n"
                                                << "LogLevel Connect\n"
                                                << "MaxClients 64\n"
                                                << "Allow 127.0.0.1\n";
      return process_.start({"tinyproxy", "-d", "-c", (folder_ / "tinyproxy.conf").string()}, port);
    });
  }

  // "http://127.0.0.1:<port>", as a player writes it in http_proxy.
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // The requests it passed, as their first lines: "GET http://127.0.0.1:8080/path HTTP/1.1",
  // "CONNECT 127.0.0.1:8443 HTTP/1.1". Each is logged before the proxy connects onwards, so a
  // request whose answer arrived is listed.
  std::vector<std::string> requests() const {
    std::vector<std::string> lines;
    std::ifstream in(log());
    const std::string marker = "Request (file descriptor ";
    for (std::string line; std::getline(in, line);)
      if (auto at = line.find(marker); at != std::string::npos) lines.push_back(line.substr(line.find(": ", at) + 2));
    return lines;
  }

 private:
  std::filesystem::path log() const { return folder_ / "tinyproxy.log"; }

  std::filesystem::path folder_;
  int port_ = 0;
  SpawnedServer process_;
};

// The address Microsocks connects onwards from.
inline constexpr const char* kSocksOutgoingAddress = "127.0.0.3";

class Microsocks {
 public:
  Microsocks() {
    port_ = StartOnAFreePort("microsocks", [this](int port) {
      return process_.start({"microsocks", "-i", "127.0.0.1", "-p", std::to_string(port), "-b", kSocksOutgoingAddress},
                            port);
    });
  }

  // "<scheme>://127.0.0.1:<port>": socks5 (names resolved here) or socks5h (by the proxy).
  std::string url(const std::string& scheme = "socks5") const {
    return scheme + "://127.0.0.1:" + std::to_string(port_);
  }

 private:
  int port_ = 0;
  SpawnedServer process_;
};

}  // namespace testing_support
