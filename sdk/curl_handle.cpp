#include "sdk/curl_handle.h"

namespace HobraSdk {

CurlEasy makeCurlEasy() {
  // Function-local static: initialised once, thread-safe; never cleaned up, since detached
  // workers may still be using handles while the process exits.
  static const CURLcode globalInit = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (globalInit != CURLE_OK) return CurlEasy();
  return CurlEasy(curl_easy_init());
}

}  // namespace HobraSdk
