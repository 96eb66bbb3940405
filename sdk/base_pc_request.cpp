/*
 * Builds the form body and post URL of package-service requests: parameters joined in map order,
 * then a timestamp, then a signature that md5Hex computes over the body plus the shared key.
 */
#include "sdk/base_pc_request.h"

#include "platform/kernel/debug_output.h"
#include "qeld_config.h"
#include "sdk/md5_hex.h"

namespace HobraSdk {
namespace {

// Shared with the package service; it goes into the digest input only, never onto the wire
// or into the debug output.
constexpr char kSigningKey[] = "QWMTRX47B26K903ZP5HuV8rrXsbTxa4=";

}  // namespace

BasePcRequest::BasePcRequest() : BasePcRequest(QELD_PACKAGE_SERVICE_URL) {}

BasePcRequest::BasePcRequest(std::string serviceBaseUrl) : serviceBaseUrl_(std::move(serviceBaseUrl)) {}

std::string formatRequestTimestamp(std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  const auto sinceEpoch = duration_cast<milliseconds>(now.time_since_epoch());
  const auto seconds = floor<std::chrono::seconds>(sinceEpoch);
  // millis is the part below a second, 0 to 999, printed without padding: 12345 ms gives "12" +
  // "345", but 12007 ms gives "127".
  const auto millis = sinceEpoch - seconds;
  return std::to_string(static_cast<long long>(seconds.count())) + std::to_string(millis.count());
}

std::string BasePcRequest::getPostContent() {
  std::string body;
  for (const auto& [name, value] : params) {
    if (!body.empty()) body += '&';
    body += name;
    body += '=';
    body += value;
  }
  // Appended even when params is empty, so the body then begins "&time=".
  body += "&time=";
  body += formatRequestTimestamp(std::chrono::system_clock::now());

  // The signature covers everything before it, time included; only its digest, not the key, goes
  // into the body.
  const std::string signingInput = body + "&" + kSigningKey;
  body += "&sign=";
  body += md5Hex(signingInput);

  OutputDebugStringA(("BasePcRequest::getPostContent = " + body).c_str());
  return body;
}

std::string BasePcRequest::getPostUrl() {
  std::string url = serviceBaseUrl_ + getApiPath();
  OutputDebugStringA(("BasePcRequest::getPostUrl = " + url).c_str());
  return url;
}

}  // namespace HobraSdk
