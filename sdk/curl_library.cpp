#include "sdk/curl_library.h"

#include <dlfcn.h>

#include <cstdarg>

namespace HobraSdk {
namespace {

// The soname of libcurl's current interface, as the linker would have recorded it.
constexpr const char* kCurlSoname = "libcurl.so.4";

template <typename Function>
bool find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

}  // namespace

const CurlLibrary& CurlLibrary::instance() {
  static const CurlLibrary library;
  return library;
}

CurlLibrary::CurlLibrary() : handle_(dlopen(kCurlSoname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {
  if (!handle_) return;
  loaded_ = find(handle_, "curl_global_init", globalInit) && find(handle_, "curl_easy_init", easyInit) &&
            find(handle_, "curl_easy_cleanup", easyCleanup) && find(handle_, "curl_easy_setopt", easySetopt) &&
            find(handle_, "curl_easy_getinfo", easyGetinfo) && find(handle_, "curl_easy_perform", easyPerform) &&
            find(handle_, "curl_easy_pause", easyPause) && find(handle_, "curl_easy_strerror", easyStrerror) &&
            find(handle_, "curl_slist_append", slistAppend) && find(handle_, "curl_slist_free_all", slistFreeAll);
}

CurlLibrary::~CurlLibrary() {
  if (handle_) dlclose(handle_);
}

}  // namespace HobraSdk

// libcurl's functions as the SDK calls them. Without the library no handle or list can exist, so
// only the calls that make one (and curl_easy_strerror) have anything to say then. Hidden from
// the dynamic symbol table, so that libcurl's own calls to these names can never land here.
static const HobraSdk::CurlLibrary& library() { return HobraSdk::CurlLibrary::instance(); }

#pragma GCC visibility push(hidden)
extern "C" {

CURLcode curl_global_init(long flags) { return library().loaded() ? library().globalInit(flags) : CURLE_FAILED_INIT; }

CURL* curl_easy_init() { return library().loaded() ? library().easyInit() : nullptr; }

void curl_easy_cleanup(CURL* handle) {
  if (handle) library().easyCleanup(handle);
}

// The variable argument's type follows from the option's number, as libcurl itself reads it.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  va_list arguments;
  va_start(arguments, option);
  CURLcode result;
  if (option < CURLOPTTYPE_OBJECTPOINT)
    result = library().easySetopt(handle, option, va_arg(arguments, long));
  else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB)
    result = library().easySetopt(handle, option, va_arg(arguments, curl_off_t));
  else  // objects, strings, lists, callbacks, blobs: all passed as one pointer
    result = library().easySetopt(handle, option, va_arg(arguments, void*));
  va_end(arguments);
  return result;
}

// Every piece of information is written through one pointer.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
  va_list arguments;
  va_start(arguments, info);
  const CURLcode result = library().easyGetinfo(handle, info, va_arg(arguments, void*));
  va_end(arguments);
  return result;
}

CURLcode curl_easy_perform(CURL* handle) { return library().easyPerform(handle); }

CURLcode curl_easy_pause(CURL* handle, int bitmask) { return library().easyPause(handle, bitmask); }

const char* curl_easy_strerror(CURLcode code) {
  return library().loaded() ? library().easyStrerror(code) : "libcurl could not be loaded";
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
  return library().loaded() ? library().slistAppend(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
  if (list) library().slistFreeAll(list);
}

}  // extern "C"
#pragma GCC visibility pop
