#include "platform/window/window_identity.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <stb/stb_image.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/shell/application.h"
#include "platform/x11/connection.h"

namespace platform::win {
namespace {

// The _NET_WM_ICON value: for each image its width, its height and its pixels row by row as
// non-premultiplied 0xAARRGGBB.
std::vector<unsigned long> decodeIcons() {
  std::vector<unsigned long> property;
  for (const auto& icon : platform::ApplicationIcons()) {
    int width = 0, height = 0, channels = 0;
    std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> rgba(
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(icon.png.data()), static_cast<int>(icon.png.size()),
                              &width, &height, &channels, 4),
        &stbi_image_free);
    if (!rgba) continue;
    property.push_back(static_cast<unsigned long>(width));
    property.push_back(static_cast<unsigned long>(height));
    const stbi_uc* p = rgba.get();
    for (int i = 0; i < width * height; ++i, p += 4)
      property.push_back(static_cast<unsigned long>(p[3]) << 24 | static_cast<unsigned long>(p[0]) << 16 |
                         static_cast<unsigned long>(p[1]) << 8 | p[2]);
  }
  return property;
}

}  // namespace

void SetWindowIdentity(platform::x11::Connection& connection, ::Window window) {
  Display* display = connection.display();
  std::string id = platform::kApplicationId;
  XClassHint hint{id.data(), id.data()};
  XSetClassHint(display, window, &hint);

  static const std::vector<unsigned long> icon = decodeIcons();  // once per process
  if (icon.empty()) return;
  // Format 32 properties travel as arrays of long on the client side, whatever long's size.
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(icon.data()), static_cast<int>(icon.size()));
}

}  // namespace platform::win
