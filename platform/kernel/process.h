// Starting programs from a command line, and watching them end.
//
// CreateProcessW finds the executable as the desktop platform does: a quoted path at the start of
// the line, or else the shortest prefix ending before a blank that names a file (so an unquoted
// path with spaces works). The rest of the line is split into arguments by CommandLineToArgvW's
// rules. The program starts in a new session with the caller's environment and, unless a
// directory is given, its working folder; only standard input, output and error are passed on.
// The process handle can be waited on and must be closed; a process nobody waits for is reaped
// in the background. Thread-safe.
#pragma once

#include "platform/types.h"

struct STARTUPINFOW {
  DWORD cb = 0;
};
struct PROCESS_INFORMATION {
  HANDLE hProcess = nullptr;
  HANDLE hThread = nullptr;
  DWORD dwProcessId = 0;
  DWORD dwThreadId = 0;
};
using LPSTARTUPINFOW = STARTUPINFOW*;
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD STILL_ACTIVE = 259;

// `applicationName`, security attributes, inheritance and flags are not used: the launcher passes
// none. hThread is null (threads are not separate objects here). Fails with ERROR_FILE_NOT_FOUND
// when no executable can be found.
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, void* processAttributes, void* threadAttributes,
                    BOOL inheritHandles, DWORD creationFlags, void* environment, LPCWSTR currentDirectory,
                    LPSTARTUPINFOW startupInfo, LPPROCESS_INFORMATION processInformation);

// Waits for a process handle to be signalled (the process ended); WAIT_OBJECT_0 or WAIT_TIMEOUT.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// The exit code of an ended process, or STILL_ACTIVE.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
