// The running launcher's own path, which self-install copies into the install folder.
#pragma once

#include <string>

namespace app {

// The executable's full path as the system reports it, however long it is.
std::string ModulePath();

}  // namespace app
