// How the program is known on the desktop: one id and the application icon.
//
// The id names the program everywhere the desktop matches things up: both parts of every top-level
// window's WM_CLASS (so a dock or task bar groups the windows and finds their desktop entry through
// StartupWMClass), the icon's name in the icon theme, and the menu entry's file name. The icon is
// carried in the executable as resources of type "ICON", one PNG per size (CMake:
// qeld_add_application_icon). Thread-safe.
#pragma once

#include <string_view>
#include <vector>

namespace platform {

inline constexpr const char* kApplicationId = "qeld-launcher";

struct ApplicationIconImage {
  int width = 0;
  int height = 0;
  std::string_view png;  // the resource's bytes, alive as long as the process
};

// The executable's icon images (PNG resources of type "ICON"), smallest first; sizes from the PNG
// header. Resources that are not PNG pictures are left out; empty when the executable has none.
std::vector<ApplicationIconImage> ApplicationIcons();

}  // namespace platform
