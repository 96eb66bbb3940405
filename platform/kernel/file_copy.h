// Copying files.
#pragma once

#include "platform/types.h"

// Copies `from` to `to`. With `failIfExists` an existing destination makes it fail
// (ERROR_FILE_EXISTS); otherwise the destination is replaced atomically (atomic_file.h), so a
// running program can be replaced and a reader never sees half a file.
// The copy keeps the source's permission bits. Copying a file onto itself fails
// (ERROR_SHARING_VIOLATION) and leaves it as it is. Thread-safe.
BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists);

inline constexpr DWORD ERROR_SHARING_VIOLATION = 32;
inline constexpr DWORD ERROR_FILE_EXISTS = 80;
