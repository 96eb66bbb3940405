// libcurl, loaded when the SDK makes its first request instead of when the launcher starts.
//
// libcurl brings two dozen libraries with it (TLS, Kerberos, LDAP, SSH, IDN ...). Loading and
// relocating them at process start cost the launcher 10 to 15 ms of CPU before its first window
// picture, for requests that only begin after that picture. So the executable does not link
// libcurl: curl_library.cpp defines the easy-interface functions the SDK calls and hands each
// call to the library loaded on first use. The SDK's code calls libcurl as it always does.
//
// Without the library, curl_global_init fails with CURLE_FAILED_INIT, no easy handle is made, and
// makeCurlEasy() reports that as it reports any other failure of libcurl's set-up.
#pragma once

#include <curl/curl.h>

namespace HobraSdk {

// The loaded library and the functions the SDK calls. Kept mapped until the process ends even
// once released (detached workers may still be inside a transfer while the process exits).
class CurlLibrary {
 public:
  // The process's library, loaded by the first call from any thread.
  static const CurlLibrary& instance();

  CurlLibrary();
  ~CurlLibrary();
  CurlLibrary(const CurlLibrary&) = delete;
  CurlLibrary& operator=(const CurlLibrary&) = delete;

  // True when the library and every function below were found.
  bool loaded() const { return loaded_; }

  decltype(&::curl_global_init) globalInit = nullptr;
  decltype(&::curl_easy_init) easyInit = nullptr;
  decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
  decltype(&::curl_easy_setopt) easySetopt = nullptr;
  decltype(&::curl_easy_getinfo) easyGetinfo = nullptr;
  decltype(&::curl_easy_perform) easyPerform = nullptr;
  decltype(&::curl_easy_pause) easyPause = nullptr;
  decltype(&::curl_easy_strerror) easyStrerror = nullptr;
  decltype(&::curl_slist_append) slistAppend = nullptr;
  decltype(&::curl_slist_free_all) slistFreeAll = nullptr;

 private:
  void* handle_ = nullptr;
  bool loaded_ = false;
};

}  // namespace HobraSdk
