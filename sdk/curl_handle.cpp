#include "sdk/curl_handle.h"

#include <cstdlib>

namespace HobraSdk {
namespace {

constexpr const char* kWebProtocols = "http,https";

// Trust what the environment names instead of libcurl's compiled-in store, as OpenSSL's
// programs do: libcurl itself never looks at these variables.
bool trustEnvironmentStore(CURL* handle) {
  const char* file = std::getenv("SSL_CERT_FILE");
  const char* folder = std::getenv("SSL_CERT_DIR");
  if (file && *file && curl_easy_setopt(handle, CURLOPT_CAINFO, file) != CURLE_OK) return false;
  if (folder && *folder && curl_easy_setopt(handle, CURLOPT_CAPATH, folder) != CURLE_OK) return false;
  return true;
}

}  // namespace

CurlEasy makeCurlEasy() {
  // Function-local static: initialised once, thread-safe; never cleaned up, since detached
  // workers may still be using handles while the process exits.
  static const CURLcode globalInit = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (globalInit != CURLE_OK) return CurlEasy();
  CurlEasy handle(curl_easy_init());
  if (!handle) return handle;
  // A handle that could talk file:, ftp: or others, or trust other certificates than asked,
  // is not handed out.
  if (curl_easy_setopt(handle.get(), CURLOPT_PROTOCOLS_STR, kWebProtocols) != CURLE_OK ||
      curl_easy_setopt(handle.get(), CURLOPT_REDIR_PROTOCOLS_STR, kWebProtocols) != CURLE_OK ||
      !trustEnvironmentStore(handle.get()))
    return CurlEasy();
  curl_easy_setopt(handle.get(), CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  return handle;
}

void followRedirects(CURL* handle) {
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
}

}  // namespace HobraSdk
