// Objects that, like the launcher's own, live until the process ends: worker threads may still
// call into them when a test is over. Kept reachable here, so that leak checks do not report them.
#pragma once

#include <vector>

namespace testing_support {

template <class T>
T* KeptForTheProcess(T* object) {
  static auto* kept = new std::vector<T*>;  // never destroyed, like the objects
  kept->push_back(object);
  return object;
}

}  // namespace testing_support
