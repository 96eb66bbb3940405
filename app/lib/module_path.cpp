#include "app/lib/module_path.h"

#include "platform/kernel/module.h"

namespace app {

std::string ModulePath() {
  // A result that fills the whole buffer is a path cut to its size: ask again with more room.
  for (std::string path(MAX_PATH, '\0');; path.resize(path.size() * 2)) {
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
  }
}

}  // namespace app
