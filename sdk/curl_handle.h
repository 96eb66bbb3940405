// Owning handles for libcurl's easy interface, with the set-up every handle of the SDK shares.
//
// Every easy handle of the SDK is made here, so that the library's one-time global set-up runs
// exactly once, before the first handle, whatever thread asks first, and so that no handle
// talks anything but http and https. Safe from any thread.
#pragma once

#include <curl/curl.h>

#include <memory>

namespace HobraSdk {

struct CurlEasyCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyCleanup>;

struct CurlSlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlHeaderList = std::unique_ptr<curl_slist, CurlSlistFree>;

// The most redirects a download follows from the address it was given.
inline constexpr long kMaxRedirects = 10;

// A new easy handle, or an empty one when libcurl cannot make it or cannot restrict it. The
// handle speaks only http and https (redirects included), verifies certificates against the
// system's store or against SSL_CERT_FILE / SSL_CERT_DIR when the environment names them (as
// OpenSSL's own programs do), and offers HTTP/2 over TLS.
CurlEasy makeCurlEasy();

// Lets the handle follow redirects (absolute or relative, http and https only), at most
// kMaxRedirects of them.
void followRedirects(CURL* handle);

}  // namespace HobraSdk
