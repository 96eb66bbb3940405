// Kernel object handles: the objects behind HANDLE values and CloseHandle.
//
// Every kernel object (a named mutex, later a process) derives from KernelObject and is handed out
// as a HANDLE that the caller closes with CloseHandle. The handle table knows which handles are live,
// so closing an unknown or already closed handle fails with ERROR_INVALID_HANDLE instead of freeing
// memory twice. Thread-safe.
#pragma once

#include <memory>

#include "platform/types.h"

BOOL CloseHandle(HANDLE handle);

namespace platform {

class KernelObject {
 public:
  virtual ~KernelObject() = default;
};

// Registers the object and returns the handle that owns it from now on.
HANDLE RegisterHandle(std::unique_ptr<KernelObject> object);

// The live object behind a handle, or null. It stays valid until the handle is closed, which the
// caller must not do meanwhile (as with any call that takes a handle).
KernelObject* LookupHandle(HANDLE handle);

}  // namespace platform
