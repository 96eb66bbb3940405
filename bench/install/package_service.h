// The package service as the launcher reaches it (its compiled-in address: loopback, the
// publisher's port), answering every package query with one package link, as a publisher whose
// packages are on a CDN does: the launcher then fetches the package from that link directly.
#pragma once

#include <httplib.h>

#include <mutex>
#include <string>
#include <thread>

namespace bench {

class PackageService {
 public:
  // Listens on 127.0.0.1:`port`; throws std::runtime_error when the port cannot be had.
  explicit PackageService(int port);
  ~PackageService();
  PackageService(const PackageService&) = delete;
  PackageService& operator=(const PackageService&) = delete;

  // The link the next answers name as the full (and update) package.
  void setPackageLink(std::string link);

 private:
  std::string answer() const;

  httplib::Server server_;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::string link_;
};

}  // namespace bench
