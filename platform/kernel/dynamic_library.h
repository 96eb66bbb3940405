// Run-time loading of shared libraries: LoadLibraryW, GetProcAddress, FreeLibrary over dlopen.
//
// A library is loaded with RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND: every symbol is resolved at load
// time, the library's names stay out of the global scope, and the library binds to its own
// definitions first, so names it shares with this program (SysFreeString, GetLastError ...) never
// cross between the two. Thread-safe.
//
// GetLastError after a failure:
//   ERROR_MOD_NOT_FOUND   the path names no file (or, for a bare name, no library was found);
//   ERROR_ACCESS_DENIED   the file exists but may not be read;
//   ERROR_BAD_EXE_FORMAT  the file exists but is not a loadable library of this machine;
//   ERROR_PROC_NOT_FOUND  GetProcAddress: the library exports no such name;
//   ERROR_INVALID_HANDLE  FreeLibrary or GetProcAddress on a handle that is not a loaded library.
#pragma once

#include "platform/types.h"

inline constexpr DWORD ERROR_BAD_EXE_FORMAT = 193;

// The address of an exported function; cast it to the function's real type before calling
// (void (*)() is the generic function pointer type such casts expect).
using FARPROC = void (*)();

HMODULE LoadLibraryW(LPCWSTR path);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);
