// BasePcRequest: the base of every request to the package service. It turns the request's
// parameters into a signed form body and names the address to post it to.
//
// A request is built, asked once for its body and once for its URL, then dropped; it belongs to
// the thread that built it.
#pragma once

#include <chrono>
#include <map>
#include <string>

namespace HobraSdk {

class BasePcRequest {
 public:
  // Posts to the compiled-in package service (QELD_PACKAGE_SERVICE_URL).
  BasePcRequest();
  // Posts to another service origin ("http://host:port", no trailing slash); tests use it.
  explicit BasePcRequest(std::string serviceBaseUrl);
  virtual ~BasePcRequest() = default;

  // The service path of this request, beginning with "/".
  virtual std::string getApiPath() = 0;

  // The form body: the parameters in name order, then the time and the signature. Reads the
  // clock on every call, so two calls give different bodies.
  std::string getPostContent();
  // The service base URL followed by getApiPath().
  std::string getPostUrl();

 protected:
  // Filled by the subclass's constructor; iterated in byte-wise name order.
  std::map<std::string, std::string> params;

 private:
  std::string serviceBaseUrl_;
};

// The "time" value: whole seconds since the epoch immediately followed by the millisecond field,
// both in plain decimal (7 ms gives a final "7", not "007").
std::string formatRequestTimestamp(std::chrono::system_clock::time_point now);

}  // namespace HobraSdk
