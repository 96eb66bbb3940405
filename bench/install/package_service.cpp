#include "bench/install/package_service.h"

#include <json/json.h>

#include <chrono>
#include <stdexcept>

namespace bench {

PackageService::PackageService(int port) {
  server_.Post("/api/Package/getVantuPackage", [this](const httplib::Request&, httplib::Response& response) {
    response.set_content(answer(), "application/json");
  });
  if (!server_.bind_to_port("127.0.0.1", port))
    throw std::runtime_error("the package service's port " + std::to_string(port) +
                             " is taken (as root the benchmark has a network of its own where it is free)");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() acts only on a running server: one stopped before it runs would never end.
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

PackageService::~PackageService() {
  server_.stop();
  thread_.join();
}

void PackageService::setPackageLink(std::string link) {
  std::lock_guard lock(mutex_);
  link_ = std::move(link);
}

// A version no game on disk has: a fresh home downloads the full package.
std::string PackageService::answer() const {
  Json::Value answer;
  answer["code"] = 0;
  answer["msg"] = "success";
  Json::Value& data = answer["data"];
  {
    std::lock_guard lock(mutex_);
    data["package_link"] = link_;
    data["update_package_link"] = link_;
  }
  data["version"] = "1.0.0.1";
  data["version_name"] = "1.0.0.1";
  data["is_allow_update"] = "0";
  return Json::writeString(Json::StreamWriterBuilder(), answer);
}

}  // namespace bench
