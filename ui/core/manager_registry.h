// The process-wide list of window managers, for the message loops' pre-translation.
//
// Windows are created, served and destroyed on several UI threads, and each thread's message
// loop walks the list. A message a thread takes from its queue is for one of its own windows,
// whose ancestors are its own windows too, so a loop only ever needs the managers of its own
// thread: those cannot be destroyed while it walks them. The list itself is locked; every call
// is safe from any thread.
#pragma once

#include <vector>

namespace SkinUI {

class CWindowManagerUI;

namespace ManagerRegistry {

// Enters a manager bound to a window of the calling thread (once; a repeat is ignored).
void Add(CWindowManagerUI* manager);
// Takes a manager out, from whichever thread it was added on.
void Remove(CWindowManagerUI* manager);
// The calling thread's managers, the newest first.
std::vector<CWindowManagerUI*> OfThisThread();

}  // namespace ManagerRegistry
}  // namespace SkinUI
