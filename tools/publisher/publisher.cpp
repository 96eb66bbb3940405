/*
 * Runs one httplib server that answers the launcher's signed package query, serves the two built
 * packages or redirects to them, and serves the HTML pages. Start builds the packages into the
 * work folder, installs the routes, binds, and then runs the listen loop on a thread of its own.
 * Stop ends that loop and joins the thread. Each handler runs on a server thread and logs a line
 * through record, whose mutex guards the event list that events() copies out.
 */
#include "tools/publisher/publisher.h"

#include <sys/socket.h>

#include <httplib.h>
#include <json/json.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "tools/publisher/form.h"
#include "tools/publisher/package_builder.h"
#include "tools/publisher/pages.h"

namespace publisher {
namespace {

// The most bytes one provider call reads and writes; httplib calls the provider again at the next
// offset until the requested length is sent.
constexpr std::size_t kChunk = 64 * 1024;

std::string compact(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value);
}

// Serves a file with Content-Length; httplib answers HEAD and byte ranges from the provider.
void serveFile(const std::filesystem::path& file, int throttleKiBps, httplib::Response& res) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) {
    res.status = 404;
    return;
  }
  // Shared with the provider lambda so that the stream outlives serveFile; each call seeks to the
  // offset httplib asks for, so ranges and repeated calls do not rely on where the last read
  // stopped.
  auto stream = std::make_shared<std::ifstream>(file, std::ios::binary);
  res.set_content_provider(
      size, "application/octet-stream",
      [stream, throttleKiBps](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        std::vector<char> buffer(std::min(length, kChunk));
        stream->seekg(static_cast<std::streamoff>(offset));
        stream->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        std::size_t got = static_cast<std::size_t>(stream->gcount());
        // Nothing read (past end of file) returns false, which ends the response instead of
        // writing an empty chunk.
        if (got == 0) return false;
        if (throttleKiBps > 0)
          std::this_thread::sleep_for(std::chrono::microseconds(got * 1000000 / (throttleKiBps * 1024ull)));
        return sink.write(buffer.data(), got);
      });
}

}  // namespace

LocalPublisher::LocalPublisher(PublisherConfig config)
    : config_(std::move(config)), server_(std::make_unique<httplib::Server>()) {}

LocalPublisher::~LocalPublisher() { Stop(); }

std::string LocalPublisher::baseUrl() const { return "http://" + config_.host + ":" + std::to_string(port_); }

void LocalPublisher::record(std::string event) {
  std::lock_guard lock(mutex_);
  if (config_.echoEvents) std::cout << "publisher: " << event << std::endl;
  events_.push_back(std::move(event));
}

std::vector<std::string> LocalPublisher::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

void LocalPublisher::Start() {
  std::filesystem::create_directories(config_.workDir);
  // The returned paths are not kept: the package route rebuilds them from workDir and the names
  // full.7z and update.7z, which must match the names BuildGamePackages writes.
  BuildGamePackages(config_.gameExecutable, config_.workDir);
  installRoutes();
  // Address reuse only: with the port shared (httplib's default), a second publisher on the same
  // port would silently take half of the requests instead of failing to start.
  server_->set_socket_options([](int socket) {
    int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // Port 0 lets httplib choose a free port and return it. For a given port, success gives that
  // port and failure gives -1, so the check below catches a failure either way.
  port_ = config_.port == 0 ? server_->bind_to_any_port(config_.host)
                            : (server_->bind_to_port(config_.host, config_.port) ? config_.port : -1);
  if (port_ <= 0) throw std::runtime_error("cannot listen on " + config_.host + ":" + std::to_string(config_.port));
  // The thread uses this, so Stop, which the destructor also runs, must join it before the object
  // is destroyed.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
}

void LocalPublisher::Stop() {
  // No joinable thread means Start never reached the listen step, so there is nothing to stop. A
  // second call also returns here, because join leaves thread_ not joinable.
  if (!thread_.joinable()) return;
  server_->stop();
  thread_.join();
}

void LocalPublisher::installRoutes() {
  server_->Post("/api/Package/getVantuPackage", [this](const httplib::Request& req, httplib::Response& res) {
    Json::Value answer;
    auto form = ParseForm(req.body);
    // The signature is checked on the raw body before anything else: a bad one gives code 1001;
    // then a game_id other than "15" (a missing field reads as empty) gives 1002.
    if (auto problem = SignatureProblem(req.body)) {
      answer["code"] = 1001;
      answer["msg"] = *problem;
      record("query " + *problem);
    } else if (form["game_id"] != "15") {
      answer["code"] = 1002;
      answer["msg"] = "unknown game";
      record("query unknown game");
    } else {
      answer["code"] = 0;
      answer["msg"] = "success";
      Json::Value& data = answer["data"];
      data["package_link"] = baseUrl() + "/packages/full.7z";
      data["update_package_link"] = baseUrl() + "/packages/update.7z";
      data["version"] = config_.versionName;
      data["version_name"] = config_.versionName;
      // Sent as the string "1" or "0", not a JSON boolean; version and version_name above both
      // carry versionName.
      data["is_allow_update"] = config_.allowUpdate ? "1" : "0";
      record("query ok");
    }
    res.set_content(compact(answer), "application/json");
  });

  server_->Get(R"(/packages/(full|update)\.7z)", [this](const httplib::Request& req, httplib::Response& res) {
    // The Range header, when present, is appended to the event, e.g. "GET /packages/full.7z
    // bytes=0-".
    std::string range = req.has_header("Range") ? " " + req.get_header_value("Range") : "";
    record(req.method + " " + req.path + range);
    if (!config_.packageRedirect.empty()) {
      // Keeps the file name: with packageRedirect ORIGIN, a request for /packages/update.7z gets a
      // 302 to ORIGIN/update.7z.
      res.set_redirect(config_.packageRedirect + "/" + req.matches[1].str() + ".7z", 302);
      return;
    }
    serveFile(config_.workDir / (req.matches[1].str() + ".7z"), config_.throttleKiBps, res);
  });

  // Turns a page function that takes no arguments into a handler that records the path; the login
  // page is routed separately because LoginPage takes the demo delay.
  auto page = [this](std::string (*content)()) {
    return [this, content](const httplib::Request& req, httplib::Response& res) {
      record("GET " + req.path);
      res.set_content(content(), "text/html; charset=utf-8");
    };
  };
  server_->Get("/web-sdk/", [this](const httplib::Request& req, httplib::Response& res) {
    record("GET " + req.path);
    res.set_content(LoginPage(config_.demoLoginSeconds), "text/html; charset=utf-8");
  });
  server_->Get("/pay/", page(PaymentPage));
  server_->Get("/checkout/", page(CheckoutPage));
  server_->Get("/community/", page(CommunityPage));
  // Not recorded, so polling /status adds nothing to events().
  server_->Get("/status", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
}

}  // namespace publisher
