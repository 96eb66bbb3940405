#include "platform/kernel/dynamic_library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/codepage/codepage.h"
#include "platform/last_error.h"

namespace {

// dlopen does not say why it failed, so look at the file itself.
DWORD LoadFailureReason(const std::string& path) {
  if (path.find('/') == std::string::npos) return ERROR_MOD_NOT_FOUND;  // searched, not found
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return (errno == EACCES || errno == EPERM) ? ERROR_ACCESS_DENIED : ERROR_MOD_NOT_FOUND;
  close(fd);
  return ERROR_BAD_EXE_FORMAT;
}

// A module binds to its own symbols before the process's, as a module does on the desktop platform.
// The sanitizers' runtimes must see every library's allocations and thread calls, which that
// binding would route past them, so sanitized builds load modules the ordinary way.
#ifndef __has_feature
#define __has_feature(x) 0
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || __has_feature(address_sanitizer) || \
    __has_feature(thread_sanitizer)
constexpr int kOwnSymbolsFirst = 0;
#else
constexpr int kOwnSymbolsFirst = RTLD_DEEPBIND;
#endif

}  // namespace

HMODULE LoadLibraryW(LPCWSTR path) {
  std::string narrow = path ? platform::ToUtf8(path) : std::string();
  if (narrow.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  void* handle = dlopen(narrow.c_str(), RTLD_NOW | RTLD_LOCAL | kOwnSymbolsFirst);
  if (!handle) {
    SetLastError(LoadFailureReason(narrow));
    return nullptr;
  }
  return static_cast<HMODULE>(handle);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  if (!module || !name) {
    SetLastError(module ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
    return nullptr;
  }
  void* address = dlsym(module, name);
  if (!address) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(address);
}

BOOL FreeLibrary(HMODULE module) {
  if (!module || dlclose(module) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
