// The executable as a module: its handle and its file name.
//
// The executable is the only module of its own here (libraries loaded at run time are handled by
// the dynamic-library calls). A null module means the executable, as does the handle returned by
// GetModuleHandleW(nullptr). Thread-safe.
#pragma once

#include "platform/types.h"

// The executable's handle for a null name; other names are not known (null, ERROR_MOD_NOT_FOUND).
HMODULE GetModuleHandleW(LPCWSTR moduleName);

// The executable's full path (from /proc/self/exe, UTF-8) for a null module or the executable's
// handle. Returns the length copied without the terminating zero. A buffer too small gets the
// path cut to size - 1 characters and terminated; then the result is size and the last error
// ERROR_INSUFFICIENT_BUFFER. Any other module: 0, ERROR_MOD_NOT_FOUND.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);

namespace platform {

// True when the module handle names the executable (null or GetModuleHandleW(nullptr)).
bool IsExecutableModule(HMODULE module);

}  // namespace platform
