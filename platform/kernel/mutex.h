// Named mutexes as a cross-process single-instance lock.
//
// CreateMutexW with a name takes an exclusive flock on the file "<name>.lock" in $XDG_RUNTIME_DIR
// when that is a usable folder, else in the per-user folder /tmp/qeld-<uid> (mode 0700). The first
// handle holds the name; while it is held — by this or another process — later calls still return
// a handle but set ERROR_ALREADY_EXISTS. The lock goes with the handle (CloseHandle) or with the
// process; it is not inherited by started programs. Without a name the mutex is a plain handle.
// Only the single-instance use is offered: no waiting on or releasing of ownership. Thread-safe.
#pragma once

#include "platform/types.h"

using LPSECURITY_ATTRIBUTES = void*;

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
