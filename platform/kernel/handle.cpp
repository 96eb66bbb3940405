/*
 * Keeps the live kernel objects in one process-wide table keyed by their own addresses.
 * RegisterHandle moves ownership into the table, LookupHandle returns a borrowed pointer, and
 * CloseHandle takes ownership back out and destroys the object.
 */
#include "platform/kernel/handle.h"

#include <mutex>
#include <unordered_map>

#include "platform/last_error.h"

namespace platform {
namespace {

struct HandleTable {
  std::mutex mutex;
  std::unordered_map<HANDLE, std::unique_ptr<KernelObject>> objects;
};

HandleTable& handleTable() {
  static HandleTable* table = new HandleTable;  // never destroyed: handles may be closed during exit
  return *table;
}

}  // namespace

HANDLE RegisterHandle(std::unique_ptr<KernelObject> object) {
  // The object's own address is the handle, so two live objects never share one.
  HANDLE handle = object.get();
  HandleTable& table = handleTable();
  std::lock_guard lock(table.mutex);
  table.objects.emplace(handle, std::move(object));
  return handle;
}

KernelObject* LookupHandle(HANDLE handle) {
  HandleTable& table = handleTable();
  std::lock_guard lock(table.mutex);
  auto it = table.objects.find(handle);
  // The pointer is returned after the lock is released, while the table still owns the object.
  return it == table.objects.end() ? nullptr : it->second.get();
}

}  // namespace platform

BOOL CloseHandle(HANDLE handle) {
  std::unique_ptr<platform::KernelObject> object;
  {
    platform::HandleTable& table = platform::handleTable();
    std::lock_guard lock(table.mutex);
    auto it = table.objects.find(handle);
    if (it != table.objects.end()) {
      object = std::move(it->second);
      table.objects.erase(it);
    }
  }
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Destroying the object after the lock is released lets its destructor call into the handle
  // table without deadlocking on the table's mutex.
  return TRUE;  // the object is released here, outside the table's lock
}
