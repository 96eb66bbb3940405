/*
 * Keeps one process-wide list of window managers behind a mutex, each entry tagged with the thread
 * that added it. Add appends unless the manager is already present, and Remove deletes it whatever
 * the thread. OfThisThread copies the caller's managers out under the lock, newest first.
 */
#include "ui/core/manager_registry.h"

#include <algorithm>
#include <mutex>
#include <thread>

namespace SkinUI::ManagerRegistry {
namespace {

struct Entry {
  CWindowManagerUI* manager;
  std::thread::id thread;
};

struct Registry {
  std::mutex mutex;
  std::vector<Entry> entries;  // oldest first
};

Registry& Instance() {
  // A function-local static is initialised once, even when several threads make the first call.
  static Registry registry;
  return registry;
}

}  // namespace

void Add(CWindowManagerUI* manager) {
  Registry& r = Instance();
  std::lock_guard lock(r.mutex);
  // A manager already listed is ignored, keeping its first thread. The recorded thread is the
  // caller's.
  if (std::none_of(r.entries.begin(), r.entries.end(), [manager](const Entry& e) { return e.manager == manager; }))
    r.entries.push_back({manager, std::this_thread::get_id()});
}

void Remove(CWindowManagerUI* manager) {
  Registry& r = Instance();
  std::lock_guard lock(r.mutex);
  std::erase_if(r.entries, [manager](const Entry& e) { return e.manager == manager; });
}

std::vector<CWindowManagerUI*> OfThisThread() {
  Registry& r = Instance();
  std::lock_guard lock(r.mutex);
  std::vector<CWindowManagerUI*> mine;
  const auto self = std::this_thread::get_id();
  // Walking backwards gives the newest first. The result is a copy, so callers iterate without
  // holding the lock.
  for (auto e = r.entries.rbegin(); e != r.entries.rend(); ++e)
    if (e->thread == self) mine.push_back(e->manager);
  return mine;
}

}  // namespace SkinUI::ManagerRegistry
