#include "platform/kernel/module.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/last_error.h"

// The ELF header of the executable, placed by the linker: its address is the executable's handle.
extern "C" const char __ehdr_start[] __attribute__((visibility("hidden")));

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
  if (moduleName) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HMODULE>(const_cast<char*>(__ehdr_start));
}

namespace platform {

bool IsExecutableModule(HMODULE module) { return !module || module == GetModuleHandleW(nullptr); }

}  // namespace platform

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
  if (!platform::IsExecutableModule(module)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  // readlink fills the buffer without saying whether it was cut: grow it until the link fits.
  std::string path(4096, '\0');
  ssize_t length;
  while ((length = ::readlink("/proc/self/exe", path.data(), path.size())) == static_cast<ssize_t>(path.size()))
    path.resize(path.size() * 2);
  if (length <= 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  path.resize(static_cast<std::size_t>(length));
  if (size == 0 || !fileName) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (path.size() >= size) {
    std::memcpy(fileName, path.data(), size - 1);
    fileName[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(fileName, path.c_str(), path.size() + 1);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(path.size());
}
