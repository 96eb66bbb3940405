#include "platform/window/window_identity.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <stb/stb_image.h>

#include <cstddef>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/shell/application.h"
#include "platform/x11/connection.h"

namespace platform::win {
namespace {

using IconProperty = std::vector<unsigned long>;

// The _NET_WM_ICON value: for each image its width, its height and its pixels row by row as
// non-premultiplied 0xAARRGGBB. Sized once from the PNG headers: the eight images make 140 000
// values, which a growing vector would copy over and over.
IconProperty decodeIcons() {
  const std::vector<platform::ApplicationIconImage> icons = platform::ApplicationIcons();
  std::size_t values = 0;
  for (const auto& icon : icons) values += 2 + static_cast<std::size_t>(icon.width) * icon.height;
  IconProperty property;
  property.reserve(values);
  for (const auto& icon : icons) {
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

// Decoded once per process, from the first ask on: on a thread of its own, or by the first window
// itself when no thread can be started (the default launch policy falls back to that).
const std::shared_future<IconProperty>& decodedIcon() {
  static const std::shared_future<IconProperty> property = std::async(decodeIcons).share();
  return property;
}

}  // namespace

void PrepareWindowIdentity() { decodedIcon(); }

void SetWindowIdentity(platform::x11::Connection& connection, ::Window window) {
  Display* display = connection.display();
  std::string id = platform::kApplicationId;
  XClassHint hint{id.data(), id.data()};
  XSetClassHint(display, window, &hint);

  const IconProperty& icon = decodedIcon().get();
  if (icon.empty()) return;
  // Format 32 properties travel as arrays of long on the client side, whatever long's size.
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(icon.data()), static_cast<int>(icon.size()));
}

}  // namespace platform::win
