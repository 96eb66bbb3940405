// The bundled local publisher: everything the launcher talks to, on one loopback HTTP server.
//
//   POST /api/Package/getVantuPackage  the package service (checks the request's signature)
//   GET|HEAD /packages/full.7z          the full game package (byte ranges supported)
//   GET|HEAD /packages/update.7z        the update package (both answer 302 to packageRedirect + "/full.7z"
//                                       or "/update.7z" when that is set: a portal in front of a CDN)
//   GET /web-sdk/                       the login page
//   GET /pay/  /checkout/  /community/  the payment, checkout and community pages
//
// Start() builds the game packages with the `7z` command and serves on a thread of its own;
// Stop() (or the destructor) ends it. events() is safe to call from any thread.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace publisher {

struct PublisherConfig {
  std::string host = "127.0.0.1";
  int port = 0;                          // 0: any free port
  std::filesystem::path gameExecutable;  // becomes "Game.exe" in the packages
  std::filesystem::path workDir;         // where the packages are built
  std::string versionName = "1.0.0.1";   // must match the game's file version
  bool allowUpdate = true;
  int throttleKiBps = 0;             // 0: packages are served at full speed
  bool echoEvents = false;           // also print each event on standard output
  int demoLoginSeconds = 0;          // > 0: the login page logs in by itself (LoginPage)
  std::string packageRedirect = {};  // not empty: the packages are fetched from this origin (a CDN
                                     // serving workDir), the links here only redirect there
};

class LocalPublisher {
 public:
  explicit LocalPublisher(PublisherConfig config);
  ~LocalPublisher();
  LocalPublisher(const LocalPublisher&) = delete;
  LocalPublisher& operator=(const LocalPublisher&) = delete;

  // Builds the packages and starts serving. Throws std::runtime_error on failure.
  void Start();
  void Stop();

  int port() const { return port_; }
  std::string baseUrl() const;

  // One line per request served, e.g. "query ok", "query sign error", "GET /packages/full.7z bytes=0-".
  std::vector<std::string> events() const;

 private:
  void installRoutes();
  void record(std::string event);

  PublisherConfig config_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
};

}  // namespace publisher
