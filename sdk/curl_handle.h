// Owning handles for libcurl's easy interface.
//
// Every easy handle of the SDK is made here, so that the library's one-time global set-up runs
// exactly once, before the first handle, whatever thread asks first. Safe from any thread.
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

// A new easy handle, or an empty one when libcurl cannot make it.
CurlEasy makeCurlEasy();

}  // namespace HobraSdk
